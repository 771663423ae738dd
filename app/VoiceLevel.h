// How loud the microphone is, against what a voice needs to start a tree:
// for the live meter of --mic-check and for the hint in the operator's log.
#pragma once

#include <cstdint>

// The highest sample of a block: what the waiting tree listens for.
std::int32_t BlockPeak(const std::int16_t* samples, int count);

// A peak in dB below full scale (32768); -200 for none at all.
double PeakDbfs(std::int32_t peak);

// The level a voice must pass to start a tree, in dBFS.
double WakeDbfs();

// Sound that comes near the level a voice needs, but not to it, means a
// microphone set too low: told at most once a minute.
class QuietVoiceHint {
public:
    static constexpr double kFloorDbfs = -30.0;
    static constexpr std::uint32_t kPeriodMs = 60 * 1000;

    // A block heard at `now` (ms of the clock in use) by a waiting tree.
    void Heard(std::uint32_t now, std::int32_t peak);

private:
    bool told = false;
    std::uint32_t toldAt = 0;
};
