// A value one thread publishes and others read, without the publisher ever
// waiting for a reader: a sequence lock over words of atomic storage. The
// publisher bumps the sequence to odd, writes, and bumps it to even; a
// reader copies the words and tries again if the sequence moved meanwhile.
// Publishing copies the value and allocates nothing, so the frame loop can
// publish every frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>

namespace platform {

template <typename T>
class Published {
    static_assert(std::is_trivially_copyable_v<T>, "a published value is copied word by word");

public:
    Published() { Publish(T{}); }

    // One publishing thread only.
    void Publish(const T& value)
    {
        const std::uint64_t start = version.load(std::memory_order_relaxed);
        version.store(start + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        for (std::size_t i = 0; i < kWords; ++i) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i * 8, WordBytes(i));
            words[i].store(word, std::memory_order_relaxed);
        }
        version.store(start + 2, std::memory_order_release);
    }

    // Any number of reading threads.
    T Read() const
    {
        T value;
        auto* bytes = reinterpret_cast<unsigned char*>(&value);
        for (;;) {
            const std::uint64_t before = version.load(std::memory_order_acquire);
            if (before % 2 == 0) {
                for (std::size_t i = 0; i < kWords; ++i) {
                    const std::uint64_t word = words[i].load(std::memory_order_relaxed);
                    std::memcpy(bytes + i * 8, &word, WordBytes(i));
                }
                std::atomic_thread_fence(std::memory_order_acquire);
                if (version.load(std::memory_order_relaxed) == before)
                    return value;
            }
            std::this_thread::yield();
        }
    }

private:
    static constexpr std::size_t kWords = (sizeof(T) + 7) / 8;
    static constexpr std::size_t WordBytes(std::size_t i) { return i + 1 < kWords ? 8 : sizeof(T) - 8 * i; }

    std::atomic<std::uint64_t> version{0};
    std::atomic<std::uint64_t> words[kWords];
};

} // namespace platform
