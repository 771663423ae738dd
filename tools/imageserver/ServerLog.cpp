#include "tools/imageserver/ServerLog.h"

#include <cstdarg>
#include <cstdio>

#include "platform/log.h"
#include "platform/multimedia.h"

namespace imageserver {
namespace {

const char* const kEventNames[kEventKinds] = {
    "connection", "registration", "departure", "registration time-out", "turned-away connection",
    "failed send", "folder",      "file",
};

} // namespace

bool ServerLog::Admit(Event event, std::uint32_t now)
{
    Burst& burst = bursts[static_cast<int>(event)];
    if (burst.open && now - burst.start >= kWindowMs)
        Close(event);
    if (!burst.open)
        burst = Burst{true, now, 0, 0};
    if (burst.written < kLinesPerSecond) {
        ++burst.written;
        return true;
    }
    ++burst.held;
    return false;
}

void ServerLog::Close(Event event)
{
    Burst& burst = bursts[static_cast<int>(event)];
    if (burst.held > 0)
        platform::log::Info("%d more %s line%s in the last second left out", burst.held,
                            kEventNames[static_cast<int>(event)], burst.held == 1 ? "" : "s");
    burst = Burst{};
}

void ServerLog::Info(Event event, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(platform::log::Level::Info, event, format, arguments);
    va_end(arguments);
}

void ServerLog::Error(Event event, const char* format, ...)
{
    ++errors;
    va_list arguments;
    va_start(arguments, format);
    Write(platform::log::Level::Error, event, format, arguments);
    va_end(arguments);
}

void ServerLog::Write(platform::log::Level level, Event event, const char* format, va_list arguments)
{
    if (!Admit(event, timeGetTime()))
        return;
    char line[900];
    std::vsnprintf(line, sizeof line, format, arguments);
    if (level == platform::log::Level::Error)
        platform::log::Error("%s", line);
    else
        platform::log::Info("%s", line);
}

void ServerLog::Summarise(std::uint32_t now)
{
    for (int i = 0; i < kEventKinds; ++i)
        if (bursts[i].open && now - bursts[i].start >= kWindowMs)
            Close(static_cast<Event>(i));
}

int ServerLog::MillisecondsToSummary(std::uint32_t now) const
{
    int soonest = -1;
    for (const Burst& burst : bursts) {
        if (!burst.open || burst.held == 0)
            continue;
        const std::uint32_t age = now - burst.start;
        const int left = age >= kWindowMs ? 0 : static_cast<int>(kWindowMs - age);
        if (soonest < 0 || left < soonest)
            soonest = left;
    }
    return soonest;
}

} // namespace imageserver
