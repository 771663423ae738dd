// The server's lines on the operator's log. Each kind of event writes at
// most a few lines a second; the rest of a burst is counted and summed up
// in one line once its second is over, so that a flood of connections, or a
// peer that keeps failing, cannot fill the disk.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/log.h"

namespace imageserver {

enum class Event {
    Connected,
    Registered,
    Left,
    TimedOut,
    TurnedAway,
    SendFailed,
    Folder,
    File,
};
constexpr int kEventKinds = 8;

class ServerLog {
public:
    static constexpr int kLinesPerSecond = 3;
    static constexpr std::uint32_t kWindowMs = 1000;

    void Info(Event event, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Error(Event event, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Writes the count of each burst whose second is over.
    void Summarise(std::uint32_t now);
    // Milliseconds until a summary is due, or -1 when none is waiting.
    int MillisecondsToSummary(std::uint32_t now) const;
    // Error lines asked for since the start, written or held back.
    long long Errors() const { return errors; }

private:
    struct Burst {
        bool open = false;
        std::uint32_t start = 0;
        int written = 0;
        int held = 0;
    };

    // Whether the line may be written now; counts it otherwise.
    bool Admit(Event event, std::uint32_t now);
    void Write(platform::log::Level level, Event event, const char* format, va_list arguments);
    void Close(Event event);

    Burst bursts[kEventKinds];
    long long errors = 0;
};

} // namespace imageserver
