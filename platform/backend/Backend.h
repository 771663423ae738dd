// The table every backend fills: what the layer needs from a window system.
// The generic layer (windows, queue, clock, keys) calls only through it.
#pragma once

#include <poll.h>

#include <cstdint>

#include "platform/base.h"

namespace platform {

struct Backend {
    const char* name;
    bool (*Init)();
    void (*Quit)();
    // Makes the window system's window for `hwnd`: a desktop-full-screen pop-up
    // or a captioned window with the given client size.
    bool (*CreateWindow)(HWND hwnd, const char* title, bool popup, int clientWidth, int clientHeight);
    void (*DestroyWindow)(HWND hwnd);
    void (*ShowWindow)(HWND hwnd, bool visible);
    // Turns the window system's events into posted messages and key changes.
    void (*PumpEvents)();
    // Sleeps until an event of the window system arrives, one of the
    // `count` descriptors is ready, or `nanoseconds` have passed.
    void (*Wait)(pollfd* descriptors, int count, std::int64_t nanoseconds);
    void (*ShowCursor)(bool visible);
    // Shows a finished 640 x 480 frame in the window (X8R8G8B8 rows, `pitch`
    // bytes apart); `interval` is the presentation interval (0: no sync).
    void (*Present)(HWND hwnd, const std::uint32_t* pixels, int width, int height, int pitch, int interval);
    // Wakes the monitor that shows `hwnd`, or puts it to sleep, where the
    // window system can; where it cannot, one log line says so.
    void (*SetScreenPower)(HWND hwnd, bool on);
};

// Sleeps until one of the descriptors is ready or the time has passed (a
// signal ends the sleep too); for backends whose events come through
// descriptors of their own.
void WaitForDescriptors(pollfd* descriptors, int count, std::int64_t nanoseconds);

const Backend& HeadlessBackend();
const Backend& SdlBackend();

// The backend in use; the headless one until StartRuntime chooses.
const Backend& CurrentBackend();

} // namespace platform
