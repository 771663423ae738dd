// The platform's pseudo-random generator written out on its own, so that a
// test can tell which outputs of the one stream a part of the program drew.
#pragma once

#include <cstdint>

namespace testsupport {

class RandomStream {
public:
    explicit RandomStream(std::uint32_t seed = 1) : state(seed) {}

    int Next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }

    // Passes over `count` outputs.
    void Skip(int count)
    {
        for (int i = 0; i < count; ++i)
            Next();
    }

private:
    std::uint32_t state;
};

} // namespace testsupport
