// Shows finished frames in the SDL window: a 640 x 480 picture scaled to the
// largest 4:3 area of the window (black bars beside it), as a display mode
// of that size would look; smoothly where the scale is not a whole number.
// The picture is scaled by our own scaler, on the renderer's threads, into
// the window's surface, which the X server reads from shared memory, and
// only the parts of a frame that changed are scaled and sent. Where the
// window has no such surface, SDL's renderer scales it.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace platform::sdl {

void PresenterAttach(SDL_Window* window);
// Drops the renderer or the surface; a later Show does nothing until the next Attach.
void PresenterDetach();
// The window system changed or may have lost what the window shows (mapped,
// exposed, resized, moved to full screen): the frame on screen is drawn
// again at once at the window's present size, black bars included, and the
// next frames are shown whole whether or not they changed until the window
// has kept still for a while.
void PresenterInvalidate();
void PresenterShow(const std::uint32_t* pixels, int width, int height, int pitch, int interval);
// How many times the window was drawn since the last Attach: what the
// identical-frame saving saves.
long PresenterDrawCount();
// Whether the window shows its pictures through its own surface rather than
// SDL's renderer.
bool PresenterUsesWindowSurface();
// How long after a change of the window every frame is drawn.
constexpr std::uint32_t kPresenterSettleMs = 1000;

} // namespace platform::sdl
