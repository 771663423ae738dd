// Sources of window messages other than the window system: sockets, the
// microphone and the sound register here, and the message pump asks each,
// on the application's thread, to post whatever is due at the current clock.
// When a pass finds nothing, the pump on the real clock sleeps until the
// next frame is expected or a source has something: each source says what
// would bring it something (a time, a file descriptor), and a thread of a
// source's own wakes the pump with WakePump.
#pragma once

#include <poll.h>

#include <cstdint>
#include <vector>

#include "platform/base.h"

namespace platform {

class WaitSet {
public:
    // Starts a wait at `now` that ends by `wakeBy` at the latest.
    void Reset(std::uint32_t now, std::uint32_t wakeBy);
    // Ends the wait by the clock time `time` (at once when it has come).
    void WakeBy(std::uint32_t time);
    // Ends the wait when `fd` is readable (or writable).
    void Watch(int fd, bool read, bool write);

    std::uint32_t Now() const { return now_; }
    std::uint32_t Deadline() const { return wakeBy_; }
    std::vector<pollfd>& Descriptors() { return descriptors_; }

private:
    std::uint32_t now_ = 0;
    std::uint32_t wakeBy_ = 0;
    std::vector<pollfd> descriptors_;
};

class MessageSource {
public:
    virtual ~MessageSource() = default;
    // Posts the messages due at or before `now` (milliseconds of the clock in use).
    virtual void PostDue(std::uint32_t now) = 0;
    // Adds what would give this source something to post to the pump's
    // wait; a source that only ever posts what another thread brings, and
    // calls WakePump for it, adds nothing.
    virtual void AddToWait(WaitSet&) {}
};

void AddMessageSource(MessageSource* source);
void RemoveMessageSource(MessageSource* source);

// Ends the pump's wait; safe from any thread.
void WakePump();

// Drops the posted messages of `message` for `hwnd` whose wParam is
// `wParam`, so that a device that was reset or closed is not heard from
// again through what it posted before.
void RemovePostedMessages(HWND hwnd, UINT message, WPARAM wParam);

} // namespace platform
