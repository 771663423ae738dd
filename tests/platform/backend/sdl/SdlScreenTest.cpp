// The picture on a real X screen (Xvfb, no window manager, as a kiosk runs
// it): the full-screen window shows the frame scaled to the largest 4:3
// area, every channel within one level of a reference scale of the same
// frame computed here, with black bars beside it; a frame that changes a
// part of the picture is shown just as right. Through the window's shared
// memory surface, and through SDL's renderer where the X server has no
// shared memory.
#include <gtest/gtest.h>

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <string>
#include <vector>

#include "common/Window.h"
#include "platform/backend/sdl/SdlPresenter.h"
#include "platform/runtime.h"
#include "platform/startup.h"
#include "tests/support/ScaleReference.h"
#include "tests/support/XServer.h"

namespace {

namespace sdl = platform::sdl;
using scaletest::Picture;

struct Screen {
    const char* name;
    int width, height;
    std::vector<std::string> serverOptions;
    bool ownSurface;
    // How far a channel may be from the exact filter.
    int tolerance;
};

// OpenGL's driver, unloaded before the leak check runs, leaves allocations
// of its own that the check cannot tell from ours: they are not
// counted while SDL's renderer is in use. The other screens check for leaks.
void IgnoreLeaksOfTheGraphicsDriver(bool ignore)
{
#if defined(__SANITIZE_ADDRESS__)
    if (ignore)
        __lsan_disable();
    else
        __lsan_enable();
#else
    (void)ignore;
#endif
}

class SdlScreenTest : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override
    {
        const Screen& screen = GetParam();
        leaksIgnored = !screen.ownSurface;
        if (leaksIgnored)
            IgnoreLeaksOfTheGraphicsDriver(true);
        std::string error;
        ASSERT_TRUE(server.Start(screen.width, screen.height, screen.serverOptions, &error)) << error;
        platform::ResetRuntime();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(platform::StartRuntime()) << platform::LastFailure();
        ASSERT_TRUE(window.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 1, 640, 480)) << platform::LastFailure();
    }
    void TearDown() override
    {
        platform::ResetRuntime();
        unsetenv("SDL_AUDIODRIVER");
        server.Stop();
        if (leaksIgnored)
            IgnoreLeaksOfTheGraphicsDriver(false);
    }

    // Lets the window system's events in for a while, as the message loop would.
    void Pump(int milliseconds)
    {
        const Uint32 end = SDL_GetTicks() + static_cast<Uint32>(milliseconds);
        while (!SDL_TICKS_PASSED(SDL_GetTicks(), end)) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            SDL_Delay(10);
        }
    }

    void Show(const Picture& frame) { sdl::PresenterShow(frame.pixels.data(), 640, 480, 640 * 4, 0); }

    // Holds the screenshot to the frame scaled into the largest 4:3 area.
    void ExpectOnScreen(const Picture& frame, const char* what)
    {
        const Screen& screen = GetParam();
        Picture shot;
        std::string error;
        ASSERT_TRUE(server.Capture(shot, &error)) << error;
        ASSERT_EQ(shot.width, screen.width);
        ASSERT_EQ(shot.height, screen.height);
        int w = screen.width, h = screen.height;
        if (w * 3 <= h * 4)
            h = w * 3 / 4;
        else
            w = h * 4 / 3;
        const int left = (screen.width - w) / 2, top = (screen.height - h) / 2;
        const Picture expected = scaletest::ReferenceScale(frame, w, h);
        int worst = 0, brightestBar = 0;
        for (int y = 0; y < screen.height; ++y) {
            for (int x = 0; x < screen.width; ++x) {
                const std::uint32_t got = shot.At(x, y);
                if (x >= left && x < left + w && y >= top && y < top + h)
                    worst = std::max(worst, scaletest::ChannelDistance(got, expected.At(x - left, y - top), 3));
                else
                    brightestBar = std::max(brightestBar, scaletest::ChannelDistance(got, 0, 3));
            }
        }
        EXPECT_LE(worst, screen.tolerance) << what << ": the picture differs from the reference scale";
        EXPECT_EQ(brightestBar, 0) << what << ": the bars are not black";
    }

    screentest::XServer server;
    Window window;
    bool leaksIgnored = false;
};

TEST_P(SdlScreenTest, ShowsTheFrameScaledWithBlackBarsAndEachChangeOfIt)
{
    EXPECT_EQ(sdl::PresenterUsesWindowSurface(), GetParam().ownSurface);
    Picture frame = scaletest::TestPattern(640, 480, 21);
    Pump(200);
    Show(frame);
    // Past the window's settling, only what changes is drawn again.
    Pump(static_cast<int>(sdl::kPresenterSettleMs) + 200);
    Show(frame);
    ExpectOnScreen(frame, "the first frame");

    const long draws = sdl::PresenterDrawCount();
    for (int y = 200; y < 260; ++y)
        for (int x = 300; x < 333; ++x)
            frame.pixels[static_cast<std::size_t>(y) * 640 + x] = 0xff10e0a0u;
    frame.pixels[0] = 0xffffffffu;
    Show(frame);
    EXPECT_EQ(sdl::PresenterDrawCount(), draws + 1);
    ExpectOnScreen(frame, "a changed frame");
}

INSTANTIATE_TEST_SUITE_P(Screens, SdlScreenTest,
                         ::testing::Values(Screen{"full_hd", 1920, 1080, {}, true, 1},
                                           Screen{"ultra_hd", 3840, 2160, {}, true, 1},
                                           Screen{"four_by_three", 1280, 960, {}, true, 0},
                                           Screen{"wide", 1280, 800, {}, true, 1},
                                           Screen{"no_shared_memory", 1920, 1080, {"-extension", "MIT-SHM"}, false, 1}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

} // namespace
