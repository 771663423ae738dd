#include <gtest/gtest.h>

#include <cstdint>

#include "platform/runtime.h"

namespace {

// The pump sleeps until the next frame is expected. A program that rests
// (closed for the night) holds the frames back, and the pump sleeps until
// then instead of waking every millisecond once the usual time has passed.
TEST(FrameRhythm, AHoldLastsUntilItsTimeOrTheNextFrame)
{
    platform::ResetRunState();
    platform::NoteFrameBegun(1000);
    platform::NoteFrameBegun(1051);
    EXPECT_EQ(platform::NextFrameExpected(1060), 1101u) << "the shortest gap, less a millisecond";
    EXPECT_EQ(platform::NextFrameExpected(1200), 1201u) << "late: at once";

    platform::HoldFramesUntil(2052);
    const struct {
        std::uint32_t now;
        std::uint32_t expected;
    } held[] = {{1060, 2052}, {1200, 2052}, {2051, 2052}, {2052, 2053}, {2100, 2101}};
    for (const auto& c : held)
        EXPECT_EQ(platform::NextFrameExpected(c.now), c.expected) << "at " << c.now;

    platform::HoldFramesUntil(5000);
    platform::NoteFrameBegun(2102);
    EXPECT_EQ(platform::NextFrameExpected(2110), 2152u) << "a frame that begins ends the hold";
    platform::ResetRunState();
    platform::HoldFramesUntil(5000);
    platform::ResetRunState();
    EXPECT_EQ(platform::NextFrameExpected(10), 11u) << "a reset ends the hold";
}

} // namespace
