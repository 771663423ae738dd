// Frames that start far too late: the loop was held up (a stalled device, a
// machine out of memory, a suspended process). The first one is told at
// once; more within a minute are counted and told in one line.
#pragma once

#include <cstdint>

class LateFrames {
public:
    static constexpr std::uint32_t kLateMs = 1000;
    static constexpr std::uint32_t kSummaryPeriodMs = 60 * 1000;

    // A frame begins at `now`; it was due `framePeriodMs` after `previousStart`.
    void Begin(std::uint32_t now, std::uint32_t previousStart, std::uint32_t framePeriodMs);

private:
    void TellHeld(std::uint32_t now);

    bool told = false;
    std::uint32_t toldAt = 0;
    long held = 0;
    std::uint32_t longestHeldMs = 0;
};
