// The clock behind timeGetTime: the monotonic clock in milliseconds, or a
// simulated one that the message pump advances when a pass finds nothing.
#pragma once

#include <cstdint>

namespace platform::clock {

void UseRealClock();
void UseSimulatedClock(std::uint32_t start);
bool IsSimulated();
// Advances the simulated clock; does nothing on the real one.
void Advance(std::uint32_t milliseconds);
std::uint32_t Now();
// Milliseconds since the epoch: the wall clock, or on the simulated clock the
// wall time at which it started plus the simulated time.
std::int64_t WallMilliseconds();
// Nanoseconds of the real clock until it reads `time` (milliseconds, as Now
// answers, within half the 32-bit range of now); 0 when it already does.
std::int64_t NanosecondsUntil(std::uint32_t time);

} // namespace platform::clock
