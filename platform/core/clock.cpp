/*
 * Answers the time from the system's clocks or from a counter that moves only through Advance, as
 * one flag decides. Switching to the counter ties it to the wall time once, and both readings then
 * step together. NanosecondsUntil stands apart: it measures on the monotonic clock in either mode.
 */
#include "platform/core/clock.h"

#include <time.h>

#include "platform/multimedia.h"

namespace platform::clock {
namespace {

bool simulated = false;
std::uint32_t simulatedNow = 0;
std::int64_t simulatedEpochMs = 0; // the wall time at simulated 0

std::int64_t MonotonicNanoseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t RealWallMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::uint32_t MonotonicMilliseconds()
{
    // Cut to 32 bits: the clock wraps as the platform's does.
    return static_cast<std::uint32_t>(MonotonicNanoseconds() / 1000000);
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
    // Taking `start` off makes the wall time begin at the present: start 1000 at wall time 50000
    // stores 49000.
    simulatedEpochMs = RealWallMilliseconds() - start;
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

std::int64_t WallMilliseconds()
{
    return simulated ? simulatedEpochMs + simulatedNow : RealWallMilliseconds();
}

std::int64_t NanosecondsUntil(std::uint32_t time)
{
    const std::int64_t now = MonotonicNanoseconds();
    const std::int64_t nowMs = now / 1000000;
    // The signed difference carries over the 32-bit wrap: from 0xFFFFFFF0 to 0x10 is 32 ahead.
    const std::int32_t ahead = static_cast<std::int32_t>(time - static_cast<std::uint32_t>(nowMs));
    // Counts the part of the millisecond already gone: at 5,300,000 ns, time 7 is 1,700,000 ns
    // away.
    const std::int64_t until = (nowMs + ahead) * 1000000 - now;
    return until > 0 ? until : 0;
}

} // namespace platform::clock

DWORD timeGetTime()
{
    return platform::clock::Now();
}
