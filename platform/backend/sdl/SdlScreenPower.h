// The monitor's power through the X server's power saving (DPMS), asked of
// the X library SDL loaded. Where there is no such way (another video
// driver, a server without the extension) one log line says so, once.
#pragma once

struct SDL_Window;

namespace platform::sdl {

void SetScreenPower(SDL_Window* window, bool on);

} // namespace platform::sdl
