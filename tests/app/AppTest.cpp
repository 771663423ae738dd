#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "events/Event.h"
#include "events/EventManager.h"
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
        // The clock has to be set before the Tick, which takes its time from it.
        platform::clock::UseSimulatedClock(time);
        const long before = platform::FrameIndex();
        app.Tick();
        return platform::FrameIndex() != before;
    }

    // Every day's hours from `fromHours` to `toHours` after the local time now.
    static std::string HoursFromNow(int fromHours, int toHours)
    {
        const std::time_t now = std::time(nullptr);
        char spec[32];
        std::tm from{};
        std::tm to{};
        const std::time_t start = now + fromHours * 3600;
        const std::time_t end = now + toHours * 3600;
        localtime_r(&start, &from);
        localtime_r(&end, &to);
        std::snprintf(spec, sizeof spec, "%02d:%02d-%02d:%02d", from.tm_hour, from.tm_min, to.tm_hour, to.tm_min);
        return spec;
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

// Outside its hours the App starts closed: the microphone is not opened, one
// black frame is drawn, and then a frame comes once a second, which the
// pump's wait is told of.
TEST_F(AppTest, ClosedTheMicrophoneStaysShutAndFramesComeOnceASecond)
{
    platform::Options().hours = HoursFromNow(2, 3);
    App app;
    ASSERT_TRUE(app.Init(nullptr, SW_SHOW)) << app.StartupFailure();
    EXPECT_FALSE(app.venueHours.Open());
    EXPECT_EQ(app.waveCapture.device, nullptr);
    ASSERT_NE(TheEventManager().current, nullptr);
    EXPECT_STREQ(TheEventManager().current->name, "EventClosed");
    const std::pair<std::uint32_t, bool> ticks[] = {{0, false}, {51, true}, {102, false}, {1051, false}, {1052, true}};
    for (const auto& [at, runs] : ticks)
        EXPECT_EQ(TickAt(app, at), runs) << "at " << at;
    EXPECT_EQ(platform::NextFrameExpected(1100), 2053u);
    EXPECT_EQ(app.venueHours.StatusText().rfind("closed until ", 0), 0u) << app.venueHours.StatusText();
    EXPECT_GT(app.venueHours.OpensAtMs(), 0);
}

TEST_F(AppTest, InsideItsHoursTheAppStartsWithTheTitleAndTheMicrophone)
{
    platform::Options().hours = HoursFromNow(-1, 1);
    App app;
    ASSERT_TRUE(app.Init(nullptr, SW_SHOW)) << app.StartupFailure();
    EXPECT_TRUE(app.venueHours.Open());
    EXPECT_NE(app.waveCapture.device, nullptr);
    EXPECT_STREQ(TheEventManager().current->name, "EventTitle");
    const std::pair<std::uint32_t, bool> ticks[] = {{0, false}, {51, true}, {102, true}};
    for (const auto& [at, runs] : ticks)
        EXPECT_EQ(TickAt(app, at), runs) << "at " << at;
    EXPECT_GT(app.venueHours.ClosesAtMs(), 0);
}
