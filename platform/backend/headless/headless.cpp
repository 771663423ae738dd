// The headless backend: no window system at all. Windows exist only as the
// layer's records; a termination signal is a polite close request.
#include <csignal>
#include <ctime>

#include "platform/backend/Backend.h"
#include "platform/user/internal.h"

namespace platform {
namespace {

volatile std::sig_atomic_t terminationRequested = 0;
bool closePosted = false;

void OnTerminationSignal(int)
{
    terminationRequested = 1;
}

bool Init()
{
    terminationRequested = 0;
    closePosted = false;
    std::signal(SIGINT, OnTerminationSignal);
    std::signal(SIGTERM, OnTerminationSignal);
    return true;
}

void Quit()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

void PumpEvents()
{
    if (!terminationRequested || closePosted)
        return;
    if (HWND main = user::MainWindow()) {
        closePosted = true;
        PostMessageA(main, WM_CLOSE, 0, 0);
    }
}

} // namespace

// Without a window system only the pump's own descriptors can wake a wait
// (only the realtime run waits: the simulated clock never sleeps).
const Backend& HeadlessBackend()
{
    static const Backend headless = [] {
        Backend table = NoWindowSystem();
        table.name = "headless";
        table.Init = Init;
        table.Quit = Quit;
        table.PumpEvents = PumpEvents;
        return table;
    }();
    return headless;
}

} // namespace platform
