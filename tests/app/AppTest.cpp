#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "platform/core/clock.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "tests/support/HeadlessRuntime.h"
#include "tests/support/LogLines.h"

namespace {

class AppTest : public testsupport::HeadlessRuntime {
protected:
    void SetUp() override
    {
        HeadlessRuntime::SetUp();
        CopyDefaultAssets();
    }

    // Ticks the App once at `time` on the simulated clock; true when a frame ran.
    bool TickAt(App& app, std::uint32_t time)
    {
        platform::clock::UseSimulatedClock(time);
        const long before = platform::FrameIndex();
        app.Tick();
        return platform::FrameIndex() != before;
    }
};

} // namespace

TEST_F(AppTest, StartsWithoutConfigurationFile)
{
    App app;
    ASSERT_TRUE(app.Init(nullptr, SW_SHOW));
    EXPECT_EQ(app.width, 640);
    EXPECT_EQ(app.height, 480);
    EXPECT_EQ(app.framePeriod, 50u);
    EXPECT_EQ(app.running, 1);
    EXPECT_TRUE(app.StartupFailure().empty());
}

// Ticks at the given clock readings and whether each one ran a frame: a
// frame runs once more than the frame period has passed since the last one,
// across the clock's wrap, and frames missed are not made up.
struct TickCase {
    const char* name;
    std::vector<std::pair<std::uint32_t, bool>> ticks;
};

class AppTicks : public AppTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(AppTicks, AFrameRunsWhenMoreThanTheFramePeriodHasPassed)
{
    App app;
    ASSERT_TRUE(app.Init(nullptr, SW_SHOW));
    for (const auto& [at, runs] : GetParam().ticks)
        EXPECT_EQ(TickAt(app, at), runs) << "at " << at;
}

constexpr std::uint32_t kBeforeWrap = 0xFFFFFFF0u;

INSTANTIATE_TEST_SUITE_P(
    Clock, AppTicks,
    ::testing::Values(
        TickCase{"After51MillisecondsNotAfter50", {{1000, false}, {1050, false}, {1051, true}, {1101, false}, {1102, true}}},
        TickCase{"AcrossTheClocksWrap",
                 {{kBeforeWrap, false}, {kBeforeWrap + 50u, false}, {kBeforeWrap + 51u, true}, {kBeforeWrap + 102u, true}}},
        TickCase{"MissedFramesAreNotMadeUp", {{0, false}, {1000, true}, {1000, false}, {1050, false}, {1051, true}}}),
    [](const ::testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

TEST_F(AppTest, ShutdownTwiceIsHarmless)
{
    App app;
    ASSERT_TRUE(app.Init(nullptr, SW_SHOW));
    app.Shutdown();
    app.Shutdown();
    EXPECT_EQ(app.running, 0);
}

TEST_F(AppTest, FramesOptionClosesTheWindowAndEndsTheLoop)
{
    platform::Options().frames = 3;
    App app;
    ASSERT_TRUE(app.Init(nullptr, SW_SHOW));
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(platform::FrameIndex(), 3);
    EXPECT_FALSE(IsWindow(app.hwnd));
    EXPECT_EQ(app.running, 0) << "WM_DESTROY ran the shutdown";
}

TEST_F(AppTest, FailedWindowCreationNamesTheStep)
{
    App first;
    ASSERT_TRUE(first.Init(nullptr, SW_SHOW));
    App second; // the class is taken: registration fails
    EXPECT_FALSE(second.Init(nullptr, SW_SHOW));
    EXPECT_NE(second.StartupFailure().find("creating the window"), std::string::npos);
}

namespace {

// Losing the focus and getting it back, with the messages the backend posts
// for each; answers what the log told, and checks `active` after each.
std::string LoseAndRegainTheFocus(App& app, BYTE activeWithoutFocus)
{
    platform::log::Configure(true, false);
    testing::internal::CaptureStderr();
    for (WPARAM focus : {0, 1}) {
        app.WindowProc(app.hwnd, WM_ACTIVATEAPP, focus, 0);
        app.WindowProc(app.hwnd, WM_ACTIVATE, focus, 0);
        EXPECT_EQ(app.active, focus ? 1 : activeWithoutFocus);
    }
    return testsupport::WithoutTimeStamps(testing::internal::GetCapturedStderr());
}

} // namespace

// Losing the focus pauses the piece and says so once for the pair of
// messages that brings it.
TEST_F(AppTest, LosingTheFocusPausesAndTheLogTellsIt)
{
    App app;
    ASSERT_TRUE(app.Init(nullptr, SW_SHOW));
    EXPECT_EQ(LoseAndRegainTheFocus(app, 0), "quorin: paused: the window lost the focus\nquorin: resumed\n");
}

TEST_F(AppTest, KeepRunningStaysActiveWithoutTheFocus)
{
    platform::Options().keepRunning = true;
    App app;
    ASSERT_TRUE(app.Init(nullptr, SW_SHOW));
    EXPECT_EQ(LoseAndRegainTheFocus(app, 1),
              "quorin: another window has the focus; the piece goes on (--keep-running)\n"
              "quorin: the window has the focus again\n");
}
