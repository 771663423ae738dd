#include "app/LateFrames.h"

#include <algorithm>

#include "platform/log.h"

void LateFrames::Begin(std::uint32_t now, std::uint32_t previousStart, std::uint32_t framePeriodMs)
{
    if (held > 0 && now - toldAt >= kSummaryPeriodMs)
        TellHeld(now);
    const std::uint32_t since = now - previousStart;
    if (since <= framePeriodMs || since - framePeriodMs <= kLateMs)
        return;
    const std::uint32_t lateMs = since - framePeriodMs;
    if (told && now - toldAt < kSummaryPeriodMs) {
        ++held;
        longestHeldMs = std::max(longestHeldMs, lateMs);
        return;
    }
    platform::log::Warning("a frame started %.1f s late: the program was held up", lateMs / 1000.0);
    told = true;
    toldAt = now;
}

void LateFrames::TellHeld(std::uint32_t now)
{
    platform::log::Warning("%ld more frame%s started over %u s late in the last minute, up to %.1f s", held,
                           held == 1 ? "" : "s", kLateMs / 1000, longestHeldMs / 1000.0);
    held = 0;
    longestHeldMs = 0;
    toldAt = now;
}
