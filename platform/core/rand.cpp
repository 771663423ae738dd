/*
 * Steps a wrapping 32-bit state and answers its bits 16 to 30: from state 1 the first answer is
 * 41.
 */
#include "platform/crt.h"

#include <cstdint>

namespace platform {
namespace {
std::uint32_t randState = 1;
}

int rand()
{
    randState = randState * 214013u + 2531011u;
    return static_cast<int>((randState >> 16) & 0x7FFF);
}

void srand(unsigned int seed)
{
    randState = seed;
}

} // namespace platform
