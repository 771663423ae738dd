#include "platform/backend/Backend.h"

#include <poll.h>

#include <cstdint>
#include <ctime>

namespace platform {
namespace {

const Backend* chosen = nullptr;

bool Init()
{
    return true;
}

void Quit() {}

bool CreateWindow(HWND, const char*, bool, int, int)
{
    return true;
}

void DestroyWindow(HWND) {}

void ShowWindow(HWND, bool) {}

void PumpEvents() {}

void ShowCursor(bool) {}

void Present(HWND, const std::uint32_t*, int, int, int, int) {}

void SetScreenPower(HWND, bool) {}

// Only the pump's own descriptors can wake a wait; there are no sound
// devices, and no screen whose power could change.
const Backend none = {
    "none",     Init,    Quit,    CreateWindow, DestroyWindow, ShowWindow, PumpEvents, WaitForDescriptors,
    ShowCursor, Present, nullptr, nullptr,      SetScreenPower,
};

} // namespace

void WaitForDescriptors(pollfd* descriptors, int count, std::int64_t nanoseconds)
{
    const timespec timeout{static_cast<std::time_t>(nanoseconds / 1000000000),
                           static_cast<long>(nanoseconds % 1000000000)};
    ppoll(descriptors, static_cast<nfds_t>(count), &timeout, nullptr);
}

const Backend& NoWindowSystem()
{
    return none;
}

const Backend& CurrentBackend()
{
    return chosen ? *chosen : none;
}

void UseBackend(const Backend* backend)
{
    chosen = backend;
}

} // namespace platform
