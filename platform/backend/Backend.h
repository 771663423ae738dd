// The table every backend fills: what the layer needs from a window system.
// The generic layer (windows, queue, clock, keys) calls only through it.
#pragma once

#include <poll.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/base.h"

namespace platform {
namespace sound {
class CaptureSource;
class Output;
} // namespace sound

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
    // The sound devices: the microphone and the speakers that `wanted`
    // names (empty: the default); null with `problem` set when there is none.
    // Null entries where the backend has no sound devices at all.
    std::unique_ptr<sound::CaptureSource> (*OpenMicrophone)(const std::string& wanted, std::string* problem);
    std::unique_ptr<sound::Output> (*OpenSpeakers)(const std::string& wanted, std::string* problem);
    // Wakes the monitor that shows `hwnd`, or puts it to sleep, where the
    // window system can; where it cannot, one log line says so.
    void (*SetScreenPower)(HWND hwnd, bool on);
};

// Sleeps until one of the descriptors is ready or the time has passed (a
// signal ends the sleep too); for backends whose events come through
// descriptors of their own.
void WaitForDescriptors(pollfd* descriptors, int count, std::int64_t nanoseconds);

// Termination signals (SIGTERM, and SIGHUP when the session goes, SIGQUIT)
// end the run as a closed window does: the handlers only mark the request,
// which the backend's pump turns into the window's close.
void CatchTerminationSignals(std::initializer_list<int> signals);
void ReleaseTerminationSignals(std::initializer_list<int> signals);
bool TerminationRequested();

// No window system and no devices: windows are the layer's records only.
// The backend in use until one is chosen, and the one the others build on.
const Backend& NoWindowSystem();
const Backend& HeadlessBackend();
const Backend& SdlBackend();

// The backend in use; NoWindowSystem() until one is chosen.
const Backend& CurrentBackend();
// Chooses the backend in use (null: none).
void UseBackend(const Backend* backend);

} // namespace platform
