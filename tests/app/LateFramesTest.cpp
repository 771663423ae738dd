/*
 * Checks which frame starts LateFrames counts as late and the lines it logs for them. Each case
 * sends its starts in order through a fresh LateFrames with a 50 ms period and compares all of
 * stderr, time stamps removed, with the expected text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LateFrames.h"
#include "platform/log.h"
#include "tests/support/LogLines.h"

namespace {

// Lateness is now - previousStart less the period: {0, 17050} is 17000 ms late, told as 17.0 s,
// while {0, 1050} is exactly 1000 and not over a second.
struct Beginning {
    std::uint32_t previousStart;
    std::uint32_t now;
};

struct LateCase {
    const char* what;
    std::vector<Beginning> frames;
    std::string told;
};

} // namespace

// One line for the first frame over a second late; more within the minute
// are counted and told together once the minute is over.
TEST(LateFrames, TellsTheFirstAndSummarisesTheRest)
{
    platform::log::Configure(true, false);
    // Unsigned, 0x23 - 0xFFFFFFF0 is 51 ms, so the wrap is on time. The frame at 70001 is on time
    // too, yet it brings out the summary of the two stalls held back.
    const std::vector<LateCase> cases = {
        {"on time", {{0, 51}, {51, 102}}, ""},
        {"a second late is not yet late", {{0, 1050}}, ""},
        {"a 17 s stall", {{0, 17050}}, "quorin: warning: a frame started 17.0 s late: the program was held up\n"},
        {"a clock wrap is no stall", {{0xFFFFFFF0u, 0x23u}}, ""},
        {"three stalls in a minute",
         {{0, 2050}, {2050, 4100}, {4100, 9150}, {9150, 9201}, {69950, 70001}},
         "quorin: warning: a frame started 2.0 s late: the program was held up\n"
         "quorin: warning: 2 more frames started over 1 s late in the last minute, up to 5.0 s\n"},
        {"stalls a minute apart are each told",
         {{0, 2050}, {70000, 73050}},
         "quorin: warning: a frame started 2.0 s late: the program was held up\n"
         "quorin: warning: a frame started 3.0 s late: the program was held up\n"},
    };
    for (const LateCase& c : cases) {
        LateFrames late;
        testing::internal::CaptureStderr();
        for (const Beginning& frame : c.frames)
            late.Begin(frame.now, frame.previousStart, 50);
        EXPECT_EQ(testsupport::WithoutTimeStamps(testing::internal::GetCapturedStderr()), c.told) << c.what;
    }
}
