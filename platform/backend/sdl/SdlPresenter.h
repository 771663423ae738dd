// Shows finished frames in the SDL window: a 640 x 480 picture scaled to the
// window with its aspect ratio kept (black bars), as a display mode of that
// size would look.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace platform::sdl {

void PresenterAttach(SDL_Window* window);
// Drops the renderer and texture; a later Show does nothing until the next Attach.
void PresenterDetach();
// The window system may have lost what the window showed (exposed, resized,
// restored): the next frame is shown whatever it holds.
void PresenterInvalidate();
void PresenterShow(const std::uint32_t* pixels, int width, int height, int pitch, int interval);

} // namespace platform::sdl
