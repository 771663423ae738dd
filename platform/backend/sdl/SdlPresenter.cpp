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
// draw each time, so an unchanged frame is shown again only while the
// window system may still be changing the window, or after it lost it.
std::vector<std::uint32_t> shown;
bool shownValid = false;
bool textureFilled = false;
// A window manager resizes, maps and decorates a window in several steps,
// and a picture drawn between two of them can be left behind: for a while
// after the last change every frame is shown, even an unchanged one.
Uint32 settleUntil = 0;
long drawCount = 0;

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
    textureFilled = false;
}

bool Settling()
{
    return !SDL_TICKS_PASSED(SDL_GetTicks(), settleUntil);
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
        textureFilled = false;
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture)
            return false;
        textureWidth = width;
        textureHeight = height;
    }
    return true;
}

// The largest area of the picture's shape that the output holds, centred.
SDL_Rect PictureArea(int outputWidth, int outputHeight)
{
    SDL_Rect area{0, 0, outputWidth, outputHeight};
    if (outputWidth * textureHeight <= outputHeight * textureWidth)
        area.h = outputWidth * textureHeight / textureWidth;
    else
        area.w = outputHeight * textureWidth / textureHeight;
    area.x = (outputWidth - area.w) / 2;
    area.y = (outputHeight - area.h) / 2;
    return area;
}

// Whole-number scales keep every texel a sharp block; any other scale would
// make some rows and columns wider than others, so it is filtered.
SDL_ScaleMode ScaleModeFor(const SDL_Rect& area)
{
    const bool whole = area.w % textureWidth == 0 && area.h == area.w / textureWidth * textureHeight;
    return whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
}

// Draws what the texture holds at the window's size as it is now.
void Draw()
{
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight) != 0 || outputWidth <= 0 ||
        outputHeight <= 0)
        return;
    const SDL_Rect area = PictureArea(outputWidth, outputHeight);
    SDL_SetTextureScaleMode(texture, ScaleModeFor(area));
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &area);
    SDL_RenderPresent(renderer);
    ++drawCount;
}

} // namespace

void PresenterAttach(SDL_Window* window)
{
    DropRenderer();
    targetWindow = window;
    drawCount = 0;
    MakeRenderer();
    settleUntil = SDL_GetTicks() + kPresenterSettleMs;
}

void PresenterDetach()
{
    DropRenderer();
    targetWindow = nullptr;
}

void PresenterInvalidate()
{
    settleUntil = SDL_GetTicks() + kPresenterSettleMs;
    if (renderer && texture && textureFilled)
        Draw();
}

void PresenterShow(const std::uint32_t* pixels, int width, int height, int pitch, int interval)
{
    if (!targetWindow || !pixels || !EnsureTexture(width, height, interval))
        return;
    if (!textureFilled || !AlreadyShown(pixels, width, height, pitch)) {
        RememberShown(pixels, width, height, pitch);
        SDL_UpdateTexture(texture, nullptr, pixels, pitch);
        textureFilled = true;
    } else if (!Settling()) {
        return;
    }
    Draw();
}

long PresenterDrawCount()
{
    return drawCount;
}

} // namespace platform::sdl
