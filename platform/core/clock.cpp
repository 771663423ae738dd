#include "platform/core/clock.h"

#include <time.h>

#include "platform/multimedia.h"

namespace platform::clock {
namespace {

bool simulated = false;
std::uint32_t simulatedNow = 0;

std::uint32_t MonotonicMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // Cut to 32 bits: the clock wraps as the platform's does.
    return static_cast<std::uint32_t>(ms);
}

} // namespace

void UseRealClock()
{
    simulated = false;
}

void UseSimulatedClock(std::uint32_t start)
{
    simulated = true;
    simulatedNow = start;
}

bool IsSimulated()
{
    return simulated;
}

void Advance(std::uint32_t milliseconds)
{
    if (simulated)
        simulatedNow += milliseconds;
}

std::uint32_t Now()
{
    return simulated ? simulatedNow : MonotonicMilliseconds();
}

} // namespace platform::clock

DWORD timeGetTime()
{
    return platform::clock::Now();
}
