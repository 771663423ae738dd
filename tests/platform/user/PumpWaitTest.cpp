#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/pump.h"
#include "platform/runtime.h"
#include "platform/startup.h"
#include "platform/sockets.h"
#include "tests/support/FramedWindow.h"

namespace {

constexpr UINT kSocketMessage = WM_USER + 7;

// On the real clock, headless: frames come every 51 ms as in the installation.
class PumpWaitTest : public ::testing::Test {
protected:
    void SetUp() override { StartAfresh(); }
    void TearDown() override { platform::ResetRuntime(); }

    // A runtime that has seen no frame yet, so no rhythm either.
    static void StartAfresh()
    {
        platform::ResetRuntime();
        platform::Options().headless = true;
        platform::Options().realtime = true;
        ASSERT_TRUE(platform::StartRuntime());
    }
};

// Counts the loop's passes during one frame period, once the rhythm is
// known, and what woke the loop in the middle of that period.
class WatchedWindow : public testsupport::FramedWindow {
public:
    void OnFrame() override
    {
        const long frame = platform::FrameIndex();
        if (frame == kWatchedFrame) {
            passesAtWatched = passes;
            watchedBegan = Nanoseconds();
            if (onWatchedFrame)
                onWatchedFrame();
        }
        if (frame == kWatchedFrame + 1)
            passesInPeriod = passes - passesAtWatched;
        if (frame == kLastFrame)
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
    }
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kSocketMessage && WSAGETSELECTEVENT(lParam) == FD_READ && heardAfter < 0)
            heardAfter = Nanoseconds() - watchedBegan;
        return Window::WindowProc(window, message, wParam, lParam);
    }

    static constexpr long kWatchedFrame = 3;
    static constexpr long kLastFrame = 5;
    void (*onWatchedFrame)() = nullptr;
    long passesAtWatched = 0;
    long passesInPeriod = 0;
    std::int64_t watchedBegan = 0;
    std::int64_t heardAfter = -1; // nanoseconds from the watched frame's beginning
};

TEST_F(PumpWaitTest, AStillLoopSleepsUntilTheNextFrameAndFramesKeepTheirTime)
{
    WatchedWindow window;
    ASSERT_TRUE(window.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 0, 640, 480));
    window.Run();
    // A loop that looked every millisecond would pass some 50 times.
    EXPECT_LE(window.passesInPeriod, 6);
    ASSERT_EQ(window.lateness.size(), static_cast<std::size_t>(WatchedWindow::kLastFrame + 1));
    // The frames of a known rhythm begin in their millisecond; 20 ms allows
    // for a machine busy with other work, and is still far from a frame.
    for (std::size_t i = 2; i < window.lateness.size(); ++i)
        EXPECT_LT(window.lateness[i], 20000000) << "frame " << i;
}

// Another thread's wake-up ends the sleep at once: the loop passes between
// the frames more often than the frame rhythm alone makes it.
TEST_F(PumpWaitTest, AWakeUpFromAnotherThreadEndsTheSleep)
{
    WatchedWindow quiet;
    ASSERT_TRUE(quiet.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 0, 640, 480));
    quiet.Run();
    ASSERT_NO_FATAL_FAILURE(StartAfresh());

    static std::atomic<bool> stop{false};
    stop = false;
    std::thread waker([] {
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            platform::WakePump();
        }
    });
    WatchedWindow woken;
    ASSERT_TRUE(woken.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 0, 640, 480));
    woken.Run();
    stop = true;
    waker.join();
    EXPECT_GE(woken.passesInPeriod, quiet.passesInPeriod + 4);
}

// A datagram that arrives while the loop sleeps is heard when it comes, not
// with the next frame (which begins 51 ms after the watched one).
TEST_F(PumpWaitTest, ADatagramArrivingDuringTheSleepIsHeardWhenItComes)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET receiver = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = inet_addr("127.0.0.1");
    ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    int length = sizeof local;
    ASSERT_EQ(getsockname(receiver, reinterpret_cast<sockaddr*>(&local), &length), 0);
    static std::string command;
    // Sent by another process 15 ms into the watched frame's period.
    command = "(sleep 0.015; printf x >/dev/udp/127.0.0.1/" + std::to_string(ntohs(local.sin_port)) + ") &";

    WatchedWindow window;
    ASSERT_TRUE(window.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 0, 640, 480));
    ASSERT_EQ(WSAAsyncSelect(receiver, window.hwnd, kSocketMessage, FD_READ), 0);
    window.onWatchedFrame = [] { ASSERT_EQ(std::system(("bash -c '" + command + "'").c_str()), 0); };
    window.Run();
    EXPECT_GT(window.heardAfter, 15000000);
    EXPECT_LT(window.heardAfter, 40000000);
    closesocket(receiver);
    WSACleanup();
}

} // namespace
