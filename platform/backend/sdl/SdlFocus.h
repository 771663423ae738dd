#pragma once

#include <SDL.h>

namespace platform::sdl {

// For a full-screen window that must not stay paused behind nothing: when it
// lacks the keyboard focus and no other window holds it (the window that
// took it went away, or nobody ever had it), takes it. Cheap to call on
// every pass of the loop; it looks at most a few times a second.
void TakeBackUnheldFocus(SDL_Window* window);

} // namespace platform::sdl
