// Decodes one picture file at a time on a thread of its own, so that the
// sends never wait for a decode, however long a file makes it take. Every
// decode keeps the picture budget; destruction stops a decode in progress.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/Image.h"

class DecodeThread {
public:
    struct Result {
        std::string path;
        bool decoded = false;
        // Not decoded for a reason that passes: worth another try.
        bool passing = false;
        // 128 x 128 RGB when decoded.
        std::vector<std::uint8_t> picture;
        platform::image::Notes notes;
    };

    DecodeThread() = default;
    ~DecodeThread();
    DecodeThread(const DecodeThread&) = delete;
    DecodeThread& operator=(const DecodeThread&) = delete;

    // Starts decoding `path`; false while the previous decode has not been
    // taken.
    bool Start(const std::string& path);
    // A decode was started and its result not yet taken.
    bool Busy() const;
    // Milliseconds of real time since the decode being waited for started.
    std::uint64_t BusyForMs() const;
    // The finished decode, once; false while it goes on or when none was
    // started.
    bool Take(Result* result);

private:
    void Run();

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    std::atomic<bool> cancel{false};
    bool stopping = false;
    bool started = false;
    bool finished = false;
    std::string path;
    std::uint64_t startedMs = 0;
    Result result;
};
