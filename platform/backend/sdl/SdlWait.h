#pragma once

#include <SDL.h>
#include <poll.h>

#include <cstdint>

namespace platform::sdl {

// Sleeps until the window system has an event for `window` (or any, when
// null), one of the descriptors is ready, or `nanoseconds` have passed.
void WaitForEvents(SDL_Window* window, pollfd* descriptors, int count, std::int64_t nanoseconds);

} // namespace platform::sdl
