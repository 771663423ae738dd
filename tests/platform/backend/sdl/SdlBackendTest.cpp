// The SDL backend's translation of window-system events, on SDL's own
// display-less video driver.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stdlib.h>

#include <vector>

#include "common/Window.h"
#include "platform/backend/sdl/SdlPresenter.h"
#include "platform/runtime.h"
#include "platform/startup.h"
#include "platform/user/internal.h"

namespace {

// Keeps a list of what arrives and then lets Window act on it, so a test can check both the
// messages and their effect, such as the active flag.
class RecordingWindow : public Window {
public:
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        messages.push_back({message, wParam});
        return Window::WindowProc(window, message, wParam, lParam);
    }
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
        // Clears what an earlier test left in the runtime, which is shared by the whole process.
        platform::ResetRuntime();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        platform::Options().windowed = true;
        ASSERT_TRUE(platform::StartRuntime()) << platform::LastFailure();
        ASSERT_TRUE(window.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 0, 640, 480));
        windowId = SDL_GetWindowID(static_cast<SDL_Window*>(window.hwnd->backendData));
        ASSERT_NE(windowId, 0u);
        DispatchAll();
        // Dropping the messages of the window's creation lets the tests compare the whole list.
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
        // The id ties the event to the window made in SetUp.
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
    // The application's message comes before the window's, and a wParam of 0 means deactivated.
    EXPECT_EQ(window.messages, (std::vector<Seen>{{WM_ACTIVATEAPP, 0}, {WM_ACTIVATE, 0}}));
    EXPECT_EQ(window.active, 0);
    window.messages.clear();

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    DispatchAll();
    EXPECT_EQ(window.messages, (std::vector<Seen>{{WM_ACTIVATEAPP, 1}, {WM_ACTIVATE, 1}}));
    EXPECT_EQ(window.active, 1);
    window.messages.clear();

    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    // Pushed before anything is dispatched, so the test also shows that the pair is neither merged
    // nor reordered.
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    DispatchAll();
    EXPECT_EQ(window.messages,
              (std::vector<Seen>{{WM_ACTIVATEAPP, 0}, {WM_ACTIVATE, 0}, {WM_ACTIVATEAPP, 1}, {WM_ACTIVATE, 1}}));
}

TEST_F(SdlBackendTest, OneCloseRequestGivesExactlyOneClose)
{
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    PushQuit();
    MSG msg;
    int closes = 0;
    // The messages are counted but not dispatched, so the window stays alive and a second WM_CLOSE
    // would still be seen.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        closes += msg.message == WM_CLOSE ? 1 : 0;
    EXPECT_EQ(closes, 1);
}

TEST_F(SdlBackendTest, AQuitAloneAsksTheWindowToClose)
{
    PushQuit();
    DispatchAll();
    ASSERT_FALSE(window.messages.empty());
    EXPECT_EQ(window.messages.front(), (Seen{WM_CLOSE, 0}));
    // Window's own handling of WM_CLOSE destroys the window, so its handle is no longer valid.
    EXPECT_FALSE(IsWindow(window.hwnd));
}

TEST_F(SdlBackendTest, EscapeKeyIsTracked)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&event);
    DispatchAll();
    EXPECT_NE(GetAsyncKeyState(VK_ESCAPE) & 0x8000, 0);
    // The same event is used again with only its type changed, so the release names the same key.
    event.type = SDL_KEYUP;
    SDL_PushEvent(&event);
    DispatchAll();
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
}

// A still scene is drawn once, not on every frame; but for a while after the
// window was made or changed, every frame is drawn, and a change is drawn at
// once, without waiting for the next frame.
TEST_F(SdlBackendTest, AnUnchangedFrameIsDrawnAgainOnlyWhileTheWindowSettles)
{
    namespace sdl = platform::sdl;
    std::vector<std::uint32_t> frame(640 * 480, 0xff203040u);
    // The fourth argument is the length of a row in bytes: 640 pixels of 4 bytes each.
    const auto show = [&] { sdl::PresenterShow(frame.data(), 640, 480, 640 * 4, 0); };
    // Waits 100 ms longer than the settling time, so that it is over even with coarse timers.
    const auto settle = [] { SDL_Delay(sdl::kPresenterSettleMs + 100); };

    // Starting the window may already have drawn something, so every count below is relative to
    // this one.
    const long start = sdl::PresenterDrawCount();
    show();
    show();
    EXPECT_EQ(sdl::PresenterDrawCount(), start + 2) << "while the new window settles";
    settle();
    show();
    show();
    // Neither of the two calls draws: the frame is the same and the settling time has passed.
    EXPECT_EQ(sdl::PresenterDrawCount(), start + 2) << "a still frame once the window settled";
    // One pixel is enough to count as a change. Index 1000 is column 360 of row 1, since 1000 -
    // 640 = 360.
    frame[1000] = 0xffffffffu;
    show();
    EXPECT_EQ(sdl::PresenterDrawCount(), start + 3) << "a changed frame";

    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    DispatchAll();
    // The draw happens while the event is dispatched, before any further call to show, and takes
    // the count from 3 to 4.
    EXPECT_EQ(sdl::PresenterDrawCount(), start + 4) << "an exposed window is drawn at once";
    show();
    // The exposure started a new settling time, so the unchanged frame is drawn again.
    EXPECT_EQ(sdl::PresenterDrawCount(), start + 5) << "and every frame for a while after";
    settle();
    show();
    // Once that time has passed too, the still frame is skipped and the count stays at 5.
    EXPECT_EQ(sdl::PresenterDrawCount(), start + 5);
}
