// The message queue and the pump that fills it: window-system events, the
// registered message sources, and the clock.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/core/clock.h"
#include "platform/multimedia.h"
#include "platform/pump.h"
#include "platform/runtime.h"
#include "platform/user/internal.h"

namespace {

std::deque<MSG>& Queue()
{
    static std::deque<MSG> queue;
    return queue;
}

std::vector<platform::MessageSource*>& Sources()
{
    static std::vector<platform::MessageSource*> sources;
    return sources;
}

bool lastPassFoundNothing = false;

// Written by WakePump from any thread, read empty after every wait.
int WakeDescriptor()
{
    static const int descriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return descriptor;
}

void DrainWakes()
{
    eventfd_t count = 0;
    eventfd_read(WakeDescriptor(), &count);
}

// Kept between passes, so that a wait allocates nothing.
platform::WaitSet& TheWait()
{
    static platform::WaitSet wait;
    return wait;
}

// On the simulated clock an empty pass moves time on by one millisecond. On
// the real clock it sleeps until the next frame is expected, a source's time
// comes, or an event arrives (the window system, a socket, a wake-up), so a
// still scene costs next to nothing.
void LetTimePass()
{
    if (platform::clock::IsSimulated()) {
        platform::clock::Advance(1);
        return;
    }
    const std::uint32_t now = timeGetTime();
    platform::WaitSet& wait = TheWait();
    wait.Reset(now, platform::NextFrameExpected(now));
    for (platform::MessageSource* source : Sources())
        source->AddToWait(wait);
    wait.Watch(WakeDescriptor(), true, false);
    std::vector<pollfd>& descriptors = wait.Descriptors();
    platform::CurrentBackend().Wait(descriptors.data(), static_cast<int>(descriptors.size()),
                                    platform::clock::NanosecondsUntil(wait.Deadline()));
    DrainWakes();
}

void PumpOnce()
{
    if (lastPassFoundNothing)
        LetTimePass();
    platform::CurrentBackend().PumpEvents();
    const std::uint32_t now = timeGetTime();
    // A source may remove itself while posting (a device closed by the
    // message it posts); the walk then stays at the same place. No copy is
    // made: the pump runs on every pass and allocates nothing.
    auto& sources = Sources();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        platform::MessageSource* source = sources[i];
        source->PostDue(now);
        if (i < sources.size() && sources[i] != source)
            --i;
    }
}

// Messages for windows destroyed since they were posted are dropped.
void DropDeadMessages()
{
    auto& queue = Queue();
    while (!queue.empty() && queue.front().hwnd && !IsWindow(queue.front().hwnd))
        queue.pop_front();
}

bool TakeMessage(MSG* msg, bool remove)
{
    DropDeadMessages();
    if (Queue().empty())
        return false;
    if (msg)
        *msg = Queue().front();
    if (remove)
        Queue().pop_front();
    return true;
}

} // namespace

namespace platform {

void WaitSet::Reset(std::uint32_t now, std::uint32_t wakeBy)
{
    now_ = now;
    wakeBy_ = wakeBy;
    descriptors_.clear();
}

void WaitSet::WakeBy(std::uint32_t time)
{
    if (static_cast<std::int32_t>(time - wakeBy_) < 0)
        wakeBy_ = time;
}

void WaitSet::Watch(int fd, bool read, bool write)
{
    descriptors_.push_back(pollfd{fd, static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0)), 0});
}

void WakePump()
{
    eventfd_write(WakeDescriptor(), 1);
}

void AddMessageSource(MessageSource* source)
{
    if (std::find(Sources().begin(), Sources().end(), source) == Sources().end())
        Sources().push_back(source);
}

void RemoveMessageSource(MessageSource* source)
{
    Sources().erase(std::remove(Sources().begin(), Sources().end(), source), Sources().end());
}

void RemovePostedMessages(HWND hwnd, UINT message, WPARAM wParam)
{
    auto& queue = Queue();
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [&](const MSG& msg) {
                                   return msg.hwnd == hwnd && msg.message == message && msg.wParam == wParam;
                               }),
                queue.end());
}

namespace user {
void ResetQueue()
{
    Queue().clear();
    Sources().clear();
    lastPassFoundNothing = false;
}
} // namespace user

} // namespace platform

BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeFlags)
{
    if (Queue().empty())
        PumpOnce();
    const bool found = TakeMessage(msg, (removeFlags & PM_REMOVE) != 0);
    lastPassFoundNothing = !found;
    return found ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT)
{
    while (!TakeMessage(msg, true)) {
        lastPassFoundNothing = true;
        PumpOnce();
    }
    lastPassFoundNothing = false;
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg || !msg->hwnd)
        return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd && !IsWindow(hwnd))
        return FALSE;
    Queue().push_back(MSG{hwnd, message, wParam, lParam, timeGetTime(), POINT{0, 0}});
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    Queue().push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, timeGetTime(), POINT{0, 0}});
}
