#include "platform/backend/sdl/SdlPresenter.h"

#include <SDL.h>

namespace platform::sdl {
namespace {

SDL_Window* targetWindow = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int textureWidth = 0;
int textureHeight = 0;
int rendererInterval = -1;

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
}

bool EnsureRenderer(int width, int height, int interval)
{
    if (renderer && rendererInterval != interval)
        DropRenderer();
    if (!renderer) {
        const Uint32 flags = interval > 0 ? SDL_RENDERER_PRESENTVSYNC : 0;
        renderer = SDL_CreateRenderer(targetWindow, -1, flags);
        if (!renderer)
            return false;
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
}

void PresenterDetach()
{
    DropRenderer();
    targetWindow = nullptr;
}

void PresenterShow(const std::uint32_t* pixels, int width, int height, int pitch, int interval)
{
    if (!targetWindow || !pixels || !EnsureRenderer(width, height, interval))
        return;
    SDL_UpdateTexture(texture, nullptr, pixels, pitch);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

} // namespace platform::sdl
