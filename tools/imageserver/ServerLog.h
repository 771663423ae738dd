// The server's lines on the operator's log. Each kind of event writes at
// most a few lines a second; the rest of a burst is counted and summed up
// in one line once its second is over, so that a flood of connections, or a
// peer that keeps failing, cannot fill the disk.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/log.h"
#include "platform/log/LineBursts.h"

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
    IgnoredRegistration,
    Closed,
    AcceptFailed,
};
constexpr int kEventKinds = 11;

// A name from outside (a file's) as it may go on the log: control
// characters, backslashes and bytes that are not UTF-8 as escapes (\n,
// \x1b), so that a name can neither forge a line nor reach the terminal.
std::string Printable(std::string_view name);

// An IPv4 address (network byte order) as the log writes it.
std::string Dotted(std::uint32_t address);

class ServerLog {
public:
    ServerLog();

    void Info(Event event, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Error(Event event, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Writes the count of each burst whose second is over.
    void Summarise(std::uint32_t now);
    // Milliseconds until a summary is due, or -1 when none is waiting.
    int MillisecondsToSummary(std::uint32_t now) const;
    // Error lines asked for since the start, written or held back.
    long long Errors() const { return errors; }

private:
    void Write(platform::log::Level level, Event event, const char* format, va_list arguments);

    platform::log::LineBursts bursts;
    long long errors = 0;
};

} // namespace imageserver
