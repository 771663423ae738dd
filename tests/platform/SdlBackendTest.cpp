// The SDL backend's translation of window-system events, on SDL's own
// display-less video driver.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stdlib.h>

#include <vector>

#include "app/Window.h"
#include "platform/runtime.h"
#include "platform/user/internal.h"

namespace {

// Notes each message before handing it to Window, so the list shows the order of arrival while the
// normal handling still takes place.
class RecordingWindow : public Window {
public:
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        messages.push_back({message, wParam});
        return Window::WindowProc(window, message, wParam, lParam);
    }
    // lParam is not kept, so comparisons rest on the message and wParam alone.
    struct Seen {
        UINT message;
        WPARAM wParam;
        bool operator==(const Seen& other) const { return message == other.message && wParam == other.wParam; }
    };
    std::vector<Seen> messages;
};

class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ResetRuntime();
        // SDL reads this variable when its video part starts, so it must be set before
        // StartRuntime.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        platform::Options().windowed = true;
        ASSERT_TRUE(platform::StartRuntime()) << platform::LastFailure();
        ASSERT_TRUE(window.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 0, 640, 480));
        // SDL's window events name their window by this id, which the pushed events have to carry.
        windowId = SDL_GetWindowID(static_cast<SDL_Window*>(window.hwnd->backendData));
        ASSERT_NE(windowId, 0u);
        // Creating the window brings messages of its own. They are dispatched and dropped so that
        // each test starts with an empty list.
        DispatchAll();
        window.messages.clear();
    }
    void TearDown() override
    {
        platform::ResetRuntime();
        unsetenv("SDL_VIDEODRIVER");
    }

    void PushWindowEvent(Uint8 which)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowId;
        event.window.event = which;
        SDL_PushEvent(&event);
    }
    void PushQuit()
    {
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    }
    void DispatchAll()
    {
        MSG msg;
        // Peeking also turns waiting SDL events into window messages, so the loop ends once both
        // are used up.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }

    RecordingWindow window;
    Uint32 windowId = 0;
};

using Seen = RecordingWindow::Seen;

} // namespace

TEST_F(SdlBackendTest, FocusChangesBecomeActivationMessages)
{
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    DispatchAll();
    EXPECT_EQ(window.messages, (std::vector<Seen>{{WM_ACTIVATEAPP, 0}, {WM_ACTIVATE, 0}}));
    EXPECT_EQ(window.active, 0);
    window.messages.clear();

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    DispatchAll();
    EXPECT_EQ(window.messages, (std::vector<Seen>{{WM_ACTIVATEAPP, 1}, {WM_ACTIVATE, 1}}));
    EXPECT_EQ(window.active, 1);
    window.messages.clear();

    // Minimizing counts as losing the focus and restoring as gaining it. Both events wait
    // together, so the four messages must also keep their order.
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    DispatchAll();
    EXPECT_EQ(window.messages,
              (std::vector<Seen>{{WM_ACTIVATEAPP, 0}, {WM_ACTIVATE, 0}, {WM_ACTIVATEAPP, 1}, {WM_ACTIVATE, 1}}));
}

TEST_F(SdlBackendTest, OneCloseRequestGivesExactlyOneClose)
{
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    // SDL can report the closing of its last window as a close event and a quit as well. The two
    // together must ask for one close only.
    PushQuit();
    MSG msg;
    int closes = 0;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        closes += msg.message == WM_CLOSE ? 1 : 0;
    EXPECT_EQ(closes, 1);
}

TEST_F(SdlBackendTest, AQuitAloneAsksTheWindowToClose)
{
    PushQuit();
    DispatchAll();
    ASSERT_FALSE(window.messages.empty());
    // Only the first message is compared, since handling WM_CLOSE destroys the window and can
    // bring more.
    EXPECT_EQ(window.messages.front(), (Seen{WM_CLOSE, 0}));
    EXPECT_FALSE(IsWindow(window.hwnd));
}

TEST_F(SdlBackendTest, EscapeKeyIsTracked)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&event);
    DispatchAll();
    // The high bit says that the key is down now.
    EXPECT_NE(GetAsyncKeyState(VK_ESCAPE) & 0x8000, 0);
    event.type = SDL_KEYUP;
    SDL_PushEvent(&event);
    DispatchAll();
    // After the release the whole value must be 0, not just the high bit.
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
}
