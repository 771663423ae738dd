// Termination signals as a polite close request. A signal only marks the
// request; the pump turns it into the window's close, so the run ends as a
// closed window does, every output finished. The handlers interrupt a
// sleeping wait (no SA_RESTART), so the close comes at once. A signal that
// whoever started the program chose to ignore (nohup) stays ignored.
#include <signal.h>

#include "platform/backend/Backend.h"

namespace platform {
namespace {

volatile sig_atomic_t terminationRequested = 0;

void OnTerminationSignal(int)
{
    terminationRequested = 1;
}

} // namespace

void CatchTerminationSignals(std::initializer_list<int> signals)
{
    terminationRequested = 0;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int number : signals) {
        struct sigaction before {};
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(number, &action, nullptr);
    }
}

void ReleaseTerminationSignals(std::initializer_list<int> signals)
{
    for (int number : signals) {
        struct sigaction now {};
        if (sigaction(number, nullptr, &now) == 0 && now.sa_handler == OnTerminationSignal)
            signal(number, SIG_DFL);
    }
}

bool TerminationRequested()
{
    return terminationRequested != 0;
}

} // namespace platform
