// Whether a window can show its pictures through SDL's window surface: a
// plain block of pixels that the X server reads from shared memory, with no
// OpenGL context and no software rasteriser behind it.
#pragma once

#include <string>

struct SDL_Window;
struct SDL_Surface;

namespace platform::sdl {

// The window's surface, or null with `problem` set to why there is none
// here (a Wayland session, an X server without shared memory, a display of
// other than 32-bit pixels).
SDL_Surface* OpenWindowSurface(SDL_Window* window, std::string* problem);

} // namespace platform::sdl
