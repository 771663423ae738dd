#include "app/VoiceLevel.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "tree/Tree.h"

std::int32_t BlockPeak(const std::int16_t* samples, int count)
{
    return count > 0 ? *std::max_element(samples, samples + count) : 0;
}

double PeakDbfs(std::int32_t peak)
{
    return peak > 0 ? 20.0 * std::log10(peak / 32768.0) : -200.0;
}

double WakeDbfs()
{
    return PeakDbfs(Tree::kWakePeak);
}

void QuietVoiceHint::Heard(std::uint32_t now, std::int32_t peak)
{
    const double level = PeakDbfs(peak);
    if (peak > Tree::kWakePeak || level < kFloorDbfs || (told && now - toldAt < kPeriodMs))
        return;
    told = true;
    toldAt = now;
    platform::log::Info("heard sound up to %.0f dBFS; a voice must pass %.0f dBFS to start a tree", level, WakeDbfs());
}
