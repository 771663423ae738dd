#include <gtest/gtest.h>

#include <string>

#include "app/FrameStats.h"
#include "platform/log.h"
#include "tests/support/AllocationCounter.h"

namespace {

class FrameStatsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::log::Configure(true, false); }
};

} // namespace

// Ten minutes of 51 ms frames: one line at the end of the period, none
// before, with the count, the mean, the longest and the frames over the
// period.
TEST_F(FrameStatsTest, OneLineEveryTenMinutes)
{
    FrameStats stats;
    std::uint32_t now = 1000;
    testing::internal::CaptureStderr();
    long frames = 0;
    for (; now - 1000 < FrameStats::kReportPeriodMs - 51; now += 51, ++frames)
        stats.Add(now, frames == 100 ? 80000 : frames == 200 ? 60000 : 10000, 50);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    std::size_t allocations = 0;
    {
        const testsupport::AllocationCount count;
        stats.Add(now + 51, 10000, 50);
        allocations = count.Count();
    }
    ++frames;
    EXPECT_EQ(allocations, 0u) << "the summary is written on the frame path";
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_NE(line.find("quorin: frames in the last 10 minutes: " + std::to_string(frames) +
                        " drawn, cost 10.0 ms on average, 80.0 ms at most, 2 over the 50 ms period\n"),
              std::string::npos)
        << line;

    // The next period starts afresh.
    testing::internal::CaptureStderr();
    stats.Add(now + 102, 5000, 50);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
