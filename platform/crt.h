// The platform's C runtime pseudo-random generator: 15-bit results from a
// linear congruential state, one stream for the whole process.
#pragma once

namespace platform {

constexpr int RAND_MAX_VALUE = 0x7FFF;

int rand();
void srand(unsigned int seed);

} // namespace platform
