#include "platform/backend/sdl/SdlPresenter.h"

#include <SDL.h>

#include <cstring>
#include <vector>

namespace platform::sdl {
namespace {

SDL_Window* targetWindow = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int textureWidth = 0;
int textureHeight = 0;
int rendererInterval = -1;
// The frame on screen. A waiting installation presents the same frame for
// hours; showing it again costs the window system a texture upload and a
// draw each time, so an unchanged frame is shown again only when the window
// system may have lost it.
std::vector<std::uint32_t> shown;
bool shownValid = false;

void DropRenderer()
{
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    texture = nullptr;
    renderer = nullptr;
    textureWidth = textureHeight = 0;
    rendererInterval = -1;
    shownValid = false;
}

bool AlreadyShown(const std::uint32_t* pixels, int width, int height, int pitch)
{
    const std::size_t count = static_cast<std::size_t>(width) * height;
    return shownValid && pitch == width * 4 && shown.size() == count &&
           std::memcmp(shown.data(), pixels, count * sizeof(std::uint32_t)) == 0;
}

void RememberShown(const std::uint32_t* pixels, int width, int height, int pitch)
{
    shownValid = pitch == width * 4;
    if (shownValid)
        shown.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
}

// The renderer is made as soon as the window exists, while it is still
// hidden: an OpenGL renderer recreates a window that was not made for
// OpenGL, and a window recreated after it was shown would lose what the
// window manager already sent to it (a close request among them).
void MakeRenderer()
{
    renderer = SDL_CreateRenderer(targetWindow, -1, SDL_RENDERER_PRESENTVSYNC);
    rendererInterval = 1;
}

bool EnsureTexture(int width, int height, int interval)
{
    if (!renderer)
        return false;
    if (rendererInterval != interval) {
        SDL_RenderSetVSync(renderer, interval > 0 ? 1 : 0);
        rendererInterval = interval;
    }
    if (!texture || textureWidth != width || textureHeight != height) {
        if (texture)
            SDL_DestroyTexture(texture);
        SDL_RenderSetLogicalSize(renderer, width, height);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture)
            return false;
        textureWidth = width;
        textureHeight = height;
    }
    return true;
}

} // namespace

void PresenterAttach(SDL_Window* window)
{
    DropRenderer();
    targetWindow = window;
    MakeRenderer();
}

void PresenterDetach()
{
    DropRenderer();
    targetWindow = nullptr;
}

void PresenterInvalidate()
{
    shownValid = false;
}

void PresenterShow(const std::uint32_t* pixels, int width, int height, int pitch, int interval)
{
    if (!targetWindow || !pixels || !EnsureTexture(width, height, interval))
        return;
    if (AlreadyShown(pixels, width, height, pitch))
        return;
    RememberShown(pixels, width, height, pitch);
    SDL_UpdateTexture(texture, nullptr, pixels, pitch);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

} // namespace platform::sdl
