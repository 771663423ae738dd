#include "app/FrameStats.h"

#include <algorithm>

#include "platform/log.h"

void FrameStats::Add(std::uint32_t now, std::int64_t costMicroseconds, std::uint32_t framePeriodMs)
{
    if (!started)
        Restart(now);
    frames += 1;
    totalMicroseconds += costMicroseconds;
    longestMicroseconds = std::max(longestMicroseconds, costMicroseconds);
    if (costMicroseconds > static_cast<std::int64_t>(framePeriodMs) * 1000)
        late += 1;
    Count(now, framePeriodMs);
}

void FrameStats::AddPaused(std::uint32_t now, std::uint32_t framePeriodMs)
{
    if (!started)
        Restart(now);
    paused += 1;
    Count(now, framePeriodMs);
}

void FrameStats::Count(std::uint32_t now, std::uint32_t framePeriodMs)
{
    framePeriod = framePeriodMs;
    if (static_cast<std::uint32_t>(now - periodStart) >= kReportPeriodMs) {
        Report();
        Restart(now);
    }
}

void FrameStats::Report() const
{
    const double mean = frames > 0 ? static_cast<double>(totalMicroseconds) / frames / 1000.0 : 0.0;
    platform::log::Info("frames in the last 10 minutes: %ld drawn, %ld paused, cost %.1f ms on average, "
                        "%.1f ms at most, %ld over the %u ms period",
                        frames, paused, mean, static_cast<double>(longestMicroseconds) / 1000.0, late, framePeriod);
}

void FrameStats::Restart(std::uint32_t now)
{
    started = true;
    periodStart = now;
    frames = 0;
    paused = 0;
    totalMicroseconds = 0;
    longestMicroseconds = 0;
    late = 0;
}
