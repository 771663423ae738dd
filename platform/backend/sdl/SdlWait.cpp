// The SDL backend's wait: SDL's own wait knows only the window system, so
// the pump sleeps on the X connection beside its own descriptors instead.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/backend/sdl/SdlWait.h"

namespace platform::sdl {
namespace {

// Without a descriptor of the window system (another video driver than
// X11), its events are looked for at least this often.
constexpr std::int64_t kLongestBlindWait = 5000000;

int ConnectionOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return -1;
    return ConnectionNumber(info.info.x11.display);
}

} // namespace

void WaitForEvents(SDL_Window* window, pollfd* descriptors, int count, std::int64_t nanoseconds)
{
    // Events read from the connection since the last pump (a present reads
    // replies, and the events queued before them) would not wake the poll.
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
        return;
    const int connection = ConnectionOf(window);
    if (connection < 0) {
        WaitForDescriptors(descriptors, count, std::min(nanoseconds, kLongestBlindWait));
        return;
    }
    // Kept between waits, so that a wait allocates nothing.
    static std::vector<pollfd> all;
    all.assign(descriptors, descriptors + count);
    all.push_back(pollfd{connection, POLLIN, 0});
    WaitForDescriptors(all.data(), static_cast<int>(all.size()), nanoseconds);
}

} // namespace platform::sdl
