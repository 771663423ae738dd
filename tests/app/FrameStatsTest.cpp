#include <gtest/gtest.h>

#include <string>

#include "app/FrameStats.h"
#include "platform/log.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LogLines.h"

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
    long paused = 0;
    for (; now - 1000 < FrameStats::kReportPeriodMs - 51; now += 51, ++frames) {
        // A stretch without the focus: those frames drew nothing and cost nothing.
        if (frames >= 300 && frames < 340) {
            stats.AddPaused(now, 50);
            ++paused;
            continue;
        }
        stats.Add(now, frames == 100 ? 80000 : frames == 200 ? 60000 : 10000, 50);
    }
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
    EXPECT_NE(line.find("quorin: frames in the last 10 minutes: " + std::to_string(frames - paused) + " drawn, " +
                        std::to_string(paused) +
                        " paused, cost 10.0 ms on average, 80.0 ms at most, 2 over the 50 ms period\n"),
              std::string::npos)
        << line;

    // The next period starts afresh.
    testing::internal::CaptureStderr();
    stats.Add(now + 102, 5000, 50);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A piece paused for a whole period reports it so, not as frames drawn.
TEST_F(FrameStatsTest, APeriodOfPauseIsCountedAsPaused)
{
    FrameStats stats;
    testing::internal::CaptureStderr();
    long expected = 0;
    for (std::uint32_t now = 0; now < FrameStats::kReportPeriodMs + 51; now += 51, ++expected)
        stats.AddPaused(now, 50);
    const std::string line = testsupport::WithoutTimeStamps(testing::internal::GetCapturedStderr());
    EXPECT_EQ(line, "quorin: frames in the last 10 minutes: 0 drawn, " + std::to_string(expected) +
                        " paused, cost 0.0 ms on average, 0.0 ms at most, 0 over the 50 ms period\n");
}
