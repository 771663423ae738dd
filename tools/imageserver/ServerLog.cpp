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

ServerLog::ServerLog() : bursts(kEventNames, kEventKinds) {}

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
    if (!bursts.Admit(static_cast<int>(event), timeGetTime()))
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
    bursts.Summarise(now);
}

int ServerLog::MillisecondsToSummary(std::uint32_t now) const
{
    return bursts.MillisecondsToSummary(now);
}

} // namespace imageserver
