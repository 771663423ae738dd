// What the frames cost, for the operator: every ten minutes of the clock one
// line in the log with the frames drawn and paused, the drawn ones' mean and
// longest cost and how many took longer than the frame period (the picture
// stuttered).
#pragma once

#include <cstdint>

class FrameStats {
public:
    static constexpr std::uint32_t kReportPeriodMs = 10 * 60 * 1000;

    // One frame drawn at `now` (the clock in use), costing `costMicroseconds`
    // of real time.
    void Add(std::uint32_t now, std::int64_t costMicroseconds, std::uint32_t framePeriodMs);
    // One frame at `now` that drew nothing because the piece was paused.
    void AddPaused(std::uint32_t now, std::uint32_t framePeriodMs);

private:
    void Count(std::uint32_t now, std::uint32_t framePeriodMs);
    void Report() const;
    void Restart(std::uint32_t now);

    bool started = false;
    std::uint32_t periodStart = 0;
    long frames = 0;
    long paused = 0;
    std::int64_t totalMicroseconds = 0;
    std::int64_t longestMicroseconds = 0;
    long late = 0;
    std::uint32_t framePeriod = 0;
};
