// The headless backend: no window system at all. Windows exist only as the
// layer's records; a termination signal is a polite close request.
#include <signal.h>
#include <ctime>

#include "platform/backend/Backend.h"
#include "platform/user/internal.h"

namespace platform {
namespace {

constexpr std::initializer_list<int> kTerminationSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
bool closePosted = false;

bool Init()
{
    closePosted = false;
    CatchTerminationSignals(kTerminationSignals);
    return true;
}

void Quit()
{
    ReleaseTerminationSignals(kTerminationSignals);
}

bool CreateWindow(HWND, const char*, bool, int, int)
{
    return true;
}

void DestroyWindow(HWND) {}

void ShowWindow(HWND, bool) {}

void PumpEvents()
{
    if (!TerminationRequested() || closePosted)
        return;
    if (HWND main = user::MainWindow()) {
        closePosted = true;
        PostMessageA(main, WM_CLOSE, 0, 0);
    }
}

void ShowCursor(bool) {}

void Present(HWND, const std::uint32_t*, int, int, int, int) {}

// Without a window system only the pump's own descriptors can wake a wait
// (only the realtime run waits: the simulated clock never sleeps).
const Backend headless = {
    "headless", Init, Quit, CreateWindow, DestroyWindow, ShowWindow, PumpEvents, WaitForDescriptors, ShowCursor, Present,
};

} // namespace

const Backend& HeadlessBackend()
{
    return headless;
}

} // namespace platform
