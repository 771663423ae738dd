// The headless backend: no window system at all. Windows exist only as the
// layer's records; a termination signal is a polite close request.
#include <signal.h>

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

void PumpEvents()
{
    if (!TerminationRequested() || closePosted)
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
