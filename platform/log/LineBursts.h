// Log lines of a few kinds, each written at most a few times a second: the
// rest of a burst is counted and summed up in one line once its second is
// over, so that a peer that floods or keeps failing cannot fill the disk.
#pragma once

#include <cstdint>

namespace platform::log {

class LineBursts {
public:
    static constexpr int kMaxKinds = 16;
    static constexpr int kLinesPerSecond = 3;
    static constexpr std::uint32_t kWindowMs = 1000;

    // `names[kind]` names a kind in the summary ("3 more registration lines
    // ..."); the array must outlive the object.
    LineBursts(const char* const* names, int kinds);

    // Whether a line of `kind` may be written now; counts it otherwise.
    bool Admit(int kind, std::uint32_t now);
    // Writes the count of each burst whose second is over.
    void Summarise(std::uint32_t now);
    // Milliseconds until a summary is due, or -1 when none is waiting.
    int MillisecondsToSummary(std::uint32_t now) const;

private:
    struct Burst {
        bool open = false;
        std::uint32_t start = 0;
        int written = 0;
        int held = 0;
    };

    void Close(int kind);

    const char* const* names;
    int kinds;
    Burst bursts[kMaxKinds];
};

} // namespace platform::log
