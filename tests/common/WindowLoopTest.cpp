/*
 * Drives the Window base class through creation, its message loop and closing. A derived window
 * logs each message, tick and loop end in one list, so the tests can compare the exact order of
 * events. Create makes the window, Run dispatches messages and ticks until quit, and sent messages
 * reach WindowProc directly without the loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Window.h"
#include "tests/support/HeadlessRuntime.h"

namespace {

// Records what reaches it: "M<number>" per message, "T" per Tick, "E" for
// the loop's end. After `closeAfterTicks` ticks it asks to close.
class RecordingWindow : public Window {
public:
    void Tick() override
    {
        log.push_back("T");
        // Equality makes this fire once. The close is posted, not sent, so it is handled in the
        // loop's next pass and not inside this Tick.
        if (++ticks == closeAfterTicks)
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
    }
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Logged before the base handles it, so a message sent from inside that handling, such as
        // the destroy during a close, comes after its cause.
        log.push_back("M" + std::to_string(message));
        return Window::WindowProc(window, message, wParam, lParam);
    }
    void OnLoopEnd() override { log.push_back("E"); }

    std::vector<std::string> log;
    int ticks = 0;
    int closeAfterTicks = 5;
};

const std::string kActivate = "M" + std::to_string(WM_ACTIVATE);
const std::string kClose = "M" + std::to_string(WM_CLOSE);
const std::string kDestroy = "M" + std::to_string(WM_DESTROY);

using WindowLoopTest = testsupport::HeadlessRuntime;

} // namespace

TEST_F(WindowLoopTest, MessagesBeforeTheRoutingPointerReachOnlyTheDefaultHandling)
{
    RecordingWindow window;
    ASSERT_TRUE(window.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 1, 100, 100));
    EXPECT_TRUE(window.log.empty()) << "creation and showing were routed to the object";
    // The activation is still waiting in the queue, so the flag changes only when the loop runs.
    EXPECT_EQ(window.active, 0);
}

TEST_F(WindowLoopTest, FullScreenIgnoresTheSizeAndCaptionedUsesIt)
{
    RecordingWindow popup;
    // The fifth argument chooses the style: 1 covers the screen and 0 gives a captioned window
    // whose client area has the requested size. The two windows use different names because
    // registering a class twice fails.
    ASSERT_TRUE(popup.Create(nullptr, SW_SHOW, "A", "A", 1, 100, 100));
    RECT rect{};
    ASSERT_TRUE(GetClientRect(popup.hwnd, &rect));
    EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN));

    RecordingWindow captioned;
    ASSERT_TRUE(captioned.Create(nullptr, SW_SHOW, "B", "B", 0, 320, 200));
    ASSERT_TRUE(GetClientRect(captioned.hwnd, &rect));
    EXPECT_EQ(rect.right, 320);
    EXPECT_EQ(rect.bottom, 200);
}

TEST_F(WindowLoopTest, TickFollowsEveryPassAndNoneFollowsQuit)
{
    RecordingWindow window;
    ASSERT_TRUE(window.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 1, 640, 480));
    EXPECT_EQ(window.Run(), 0);

    // Guards the end() - 4 below.
    ASSERT_GE(window.log.size(), 4u);
    EXPECT_EQ(window.log.front(), kActivate) << "the loop's first message is its own activation";
    EXPECT_EQ(window.active, 1);
    // Every dispatched message is followed by a Tick before the next message.
    for (std::size_t i = 1; i < window.log.size(); ++i) {
        // The destroy message is left out because it is sent during the close handling and so
        // follows the close directly.
        if (window.log[i][0] == 'M' && window.log[i] != kDestroy) {
            EXPECT_EQ(window.log[i - 1], "T") << "at " << i;
        }
    }
    const std::vector<std::string> tail(window.log.end() - 4, window.log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{kClose, kDestroy, "T", "E"}));
    // Five ticks until the close is posted and one after the pass that handles it. Retrieving the
    // quit message ends the loop without another.
    EXPECT_EQ(window.ticks, 6);
}

TEST_F(WindowLoopTest, CloseDestroysTheWindowBeforeSendReturns)
{
    RecordingWindow window;
    ASSERT_TRUE(window.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 1, 640, 480));
    SendMessageA(window.hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(window.log, (std::vector<std::string>{kClose, kDestroy}));
    // The handle keeps its old value after destruction, so it can still be tested.
    EXPECT_FALSE(IsWindow(window.hwnd));
    // A message posted for a destroyed window is dropped.
    EXPECT_FALSE(PostMessageA(window.hwnd, WM_USER, 0, 0));
}

TEST_F(WindowLoopTest, ActiveFollowsActivate)
{
    RecordingWindow window;
    ASSERT_TRUE(window.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 1, 640, 480));
    SendMessageA(window.hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(window.active, 1);
    SendMessageA(window.hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(window.active, 0);
}

TEST_F(WindowLoopTest, RegisteringAClassTwiceFailsTheSecondCreate)
{
    RecordingWindow first, second;
    ASSERT_TRUE(first.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 1, 640, 480));
    // The first window is still alive, so its class is still registered.
    EXPECT_FALSE(second.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 1, 640, 480));
}
