#include <gtest/gtest.h>

#include <ctime>

#include "status/StatusRecorder.h"

namespace {

// 23:59:00 local time on a day in 2026.
long long LocalMinuteBeforeMidnightMs()
{
    tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 5;
    local.tm_mday = 12;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_isdst = -1;
    return static_cast<long long>(mktime(&local)) * 1000;
}

class StatusRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        start = LocalMinuteBeforeMidnightMs();
        recorder.Start(start, 3);
    }

    // One frame `msLater` after the previous one, on both clocks.
    void Frame(PieceState state, std::uint32_t msLater = 51, bool drawn = true)
    {
        now += msLater;
        FrameFacts facts;
        facts.nowMs = start + now;
        facts.clockMs = static_cast<std::uint32_t>(now);
        facts.drawn = drawn;
        facts.state = state;
        facts.treeNodes = state == PieceState::Growing ? 21 : 0;
        facts.picturesReceived = pictures;
        recorder.Frame(facts);
    }

    const StatusSnapshot& S() const { return recorder.Snapshot(); }

    StatusRecorder recorder;
    long long start = 0;
    long long now = 0;
    long long pictures = 0;
};

} // namespace

TEST_F(StatusRecording, CountsVisitorsByTheDayAndTheHour)
{
    Frame(PieceState::Title);
    Frame(PieceState::Waiting);
    EXPECT_EQ(S().visitorsTotal, 0);
    EXPECT_EQ(S().lastVisitorMs, 0);
    Frame(PieceState::Listening);
    const long long firstAt = start + now;
    Frame(PieceState::Listening);
    Frame(PieceState::Growing);
    EXPECT_EQ(S().visitorsTotal, 1);
    EXPECT_EQ(S().lastVisitorMs, firstAt);
    EXPECT_EQ(S().lastTreeNodes, 21);
    EXPECT_EQ(S().stateSinceMs, start + now);
    Frame(PieceState::Showing);
    // Past midnight: a new day, and a new hour of the chart.
    Frame(PieceState::Waiting, 120 * 1000);
    EXPECT_EQ(S().visitorsToday, 0);
    EXPECT_EQ(S().visitorsPerHour[kVisitorHours - 2], 1);
    EXPECT_EQ(S().visitorsPerHour[kVisitorHours - 1], 0);
    Frame(PieceState::Listening);
    EXPECT_EQ(S().visitorsTotal, 2);
    EXPECT_EQ(S().visitorsToday, 1);
    EXPECT_EQ(S().lastTreeNodes, 0) << "the new visitor's tree is not grown yet";
    EXPECT_EQ(S().visitorsPerHour[kVisitorHours - 1], 1);
    // A day later both hours have left the chart.
    Frame(PieceState::Waiting, 25 * 3600 * 1000);
    for (const auto count : S().visitorsPerHour)
        EXPECT_EQ(count, 0);
    EXPECT_EQ(S().visitorsTotal, 2);
}

// Lateness counts only between frames drawn one after the other: the first
// frame after a pause began late because of the pause, not the machine.
TEST_F(StatusRecording, LatenessOfFramesDrawnInARow)
{
    Frame(PieceState::Waiting);
    Frame(PieceState::Waiting);     // on time
    Frame(PieceState::Waiting, 60); // 9 ms late
    Frame(PieceState::Waiting, 56); // 5 ms: not yet late
    Frame(PieceState::Waiting, 51, false);
    Frame(PieceState::Waiting, 900); // after the pause
    EXPECT_EQ(S().framesDrawn, 5);
    EXPECT_EQ(S().framesPaused, 1);
    EXPECT_EQ(S().framesLate, 1);
    EXPECT_EQ(S().latenessMeasured, 3u);
    EXPECT_NEAR(S().latenessSum, 0.014, 1e-12);
    EXPECT_EQ(S().latenessBuckets[0], 1u); // <= 1 ms
    EXPECT_EQ(S().latenessBuckets[1], 2u); // <= 5 ms
    EXPECT_EQ(S().latenessBuckets[2], 3u); // <= 10 ms
    EXPECT_EQ(S().latenessBuckets[kLatenessBuckets - 1], 3u);
    EXPECT_EQ(S().framesLateLastMinute, 1);
    EXPECT_DOUBLE_EQ(S().worstLatenessLastMinute, 0.009);
    // A minute on, a frame a little late is the worst, though not late.
    Frame(PieceState::Waiting, 61 * 1000, false);
    Frame(PieceState::Waiting);
    Frame(PieceState::Waiting, 54);
    EXPECT_EQ(S().framesLateLastMinute, 0);
    EXPECT_DOUBLE_EQ(S().worstLatenessLastMinute, 0.003);
    Frame(PieceState::Waiting, 61 * 1000, false);
    EXPECT_EQ(S().framesLateLastMinute, 0);
    EXPECT_EQ(S().worstLatenessLastMinute, 0);
    EXPECT_EQ(S().framesLate, 1);
}

TEST_F(StatusRecording, TheLastPictureIsWhenTheCountLastRose)
{
    Frame(PieceState::Waiting);
    EXPECT_EQ(S().lastPictureMs, 0);
    pictures = 1;
    Frame(PieceState::Waiting);
    const long long arrived = start + now;
    Frame(PieceState::Waiting, 5000);
    EXPECT_EQ(S().picturesReceived, 1);
    EXPECT_EQ(S().lastPictureMs, arrived);
    EXPECT_EQ(S().rendererThreads, 3);
}
