#include "platform/backend/sdl/SdlPresenter.h"

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/backend/sdl/SdlWindowSurface.h"
#include "platform/log.h"
#include "platform/scale/FrameChanges.h"
#include "platform/scale/LentThreads.h"
#include "platform/scale/Scaler.h"

namespace platform::sdl {
namespace {

SDL_Window* targetWindow = nullptr;
// The frame on screen. A waiting installation presents the same frame for
// hours, and a growing tree changes a part of it: only what changed is
// scaled and sent again, and an unchanged frame only while the window
// system may still be changing the window, or after it lost it.
scale::FrameChanges changes;
scale::TileSet tiles;
// A window manager resizes, maps and decorates a window in several steps,
// and a picture drawn between two of them can be left behind: for a while
// after the last change every frame is shown whole, even an unchanged one.
Uint32 settleUntil = 0;
long drawCount = 0;

// The picture scaled by our own scaler into the window's surface, which the
// X server reads from shared memory: no OpenGL, no llvmpipe.
struct SurfaceWay {
    SDL_Surface* surface = nullptr;
    int width = 0;
    int height = 0;
    // The bars beside the picture must be drawn: the surface is new, or the
    // window system lost what the window showed.
    bool stale = true;
    SDL_Rect area{};
    scale::Scaler scaler;
    std::vector<scale::Rect> areas;
    std::vector<SDL_Rect> rects;
} surfaceWay;
bool useSurface = false;

// SDL's renderer, where the window has no surface of its own (a Wayland
// session, an X server without shared memory).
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

bool Settling()
{
    return !SDL_TICKS_PASSED(SDL_GetTicks(), settleUntil);
}

// The largest area of the picture's shape that the output holds, centred.
SDL_Rect PictureArea(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight)
{
    SDL_Rect area{0, 0, outputWidth, outputHeight};
    if (outputWidth * pictureHeight <= outputHeight * pictureWidth)
        area.h = outputWidth * pictureHeight / pictureWidth;
    else
        area.w = outputHeight * pictureWidth / pictureHeight;
    area.x = (outputWidth - area.w) / 2;
    area.y = (outputHeight - area.h) / 2;
    return area;
}

// The window's surface as it is now; a new or resized one is cleared to
// black and planned for, and everything on it is drawn again.
bool SurfaceReady()
{
    SurfaceWay& way = surfaceWay;
    SDL_Surface* surface = SDL_GetWindowSurface(targetWindow);
    if (!surface || surface->w <= 0 || surface->h <= 0)
        return false;
    if (surface != way.surface || surface->w != way.width || surface->h != way.height) {
        way.surface = surface;
        way.width = surface->w;
        way.height = surface->h;
        way.stale = true;
    }
    if (way.stale) {
        way.area = PictureArea(way.width, way.height, changes.Width(), changes.Height());
        if (way.area.w <= 0 || way.area.h <= 0)
            return false;
        way.scaler.Configure(changes.Width(), changes.Height(), way.area.w, way.area.h);
        way.areas.reserve(static_cast<std::size_t>(tiles.Rows()) * tiles.Columns());
        way.rects.reserve(way.areas.capacity());
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        tiles.MarkAll();
    }
    return true;
}

// Scales the marked tiles of the frame kept into the surface and sends them.
void DrawOnSurface()
{
    SurfaceWay& way = surfaceWay;
    // What this frame changed is drawn with the next one that gets a surface.
    if (!SurfaceReady()) {
        way.stale = true;
        return;
    }
    const bool whole = way.stale;
    SDL_Surface* surface = way.surface;
    auto* origin =
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + way.area.y * surface->pitch) +
        way.area.x;
    way.scaler.Scale(changes.Kept(), changes.Width() * 4, origin, surface->pitch, tiles, scale::LentThreads());
    if (whole) {
        SDL_UpdateWindowSurface(targetWindow);
    } else {
        way.scaler.MarkedAreas(tiles, way.areas);
        way.rects.clear();
        for (const scale::Rect& a : way.areas)
            way.rects.push_back({way.area.x + a.x, way.area.y + a.y, a.w, a.h});
        SDL_UpdateWindowSurfaceRects(targetWindow, way.rects.data(), static_cast<int>(way.rects.size()));
    }
    way.stale = false;
    ++drawCount;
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
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture)
            return false;
        textureWidth = width;
        textureHeight = height;
    }
    return true;
}

// Whole-number scales keep every texel a sharp block; any other scale would
// make some rows and columns wider than others, so it is filtered.
SDL_ScaleMode ScaleModeFor(const SDL_Rect& area)
{
    const bool whole = area.w % textureWidth == 0 && area.h == area.w / textureWidth * textureHeight;
    return whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
}

// Draws what the texture holds at the window's size as it is now.
void DrawWithRenderer()
{
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight) != 0 || outputWidth <= 0 || outputHeight <= 0)
        return;
    const SDL_Rect area = PictureArea(outputWidth, outputHeight, textureWidth, textureHeight);
    SDL_SetTextureScaleMode(texture, ScaleModeFor(area));
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &area);
    SDL_RenderPresent(renderer);
    ++drawCount;
}

void ShowWithRenderer(bool changed, int interval)
{
    if (!EnsureTexture(changes.Width(), changes.Height(), interval)) {
        changes.Forget();
        return;
    }
    if (changed)
        SDL_UpdateTexture(texture, nullptr, changes.Kept(), changes.Width() * 4);
    DrawWithRenderer();
}

// Frames of a new size start afresh: nothing of the last one is kept.
void TrackFrameSize(int width, int height)
{
    if (changes.Width() == width && changes.Height() == height)
        return;
    changes.Reset(width, height);
    tiles.Resize((height + scale::kTileRows - 1) / scale::kTileRows,
                 (width + scale::kTileColumns - 1) / scale::kTileColumns);
    surfaceWay.stale = true;
}

} // namespace

void PresenterAttach(SDL_Window* window)
{
    PresenterDetach();
    targetWindow = window;
    drawCount = 0;
    std::string problem;
    useSurface = OpenWindowSurface(window, &problem) != nullptr;
    if (!useSurface) {
        log::Info("display: %s; the picture is scaled through SDL's renderer", problem.c_str());
        MakeRenderer();
    }
    settleUntil = SDL_GetTicks() + kPresenterSettleMs;
}

void PresenterDetach()
{
    DropRenderer();
    surfaceWay.surface = nullptr;
    surfaceWay.stale = true;
    changes.Forget();
    targetWindow = nullptr;
}

void PresenterInvalidate()
{
    settleUntil = SDL_GetTicks() + kPresenterSettleMs;
    surfaceWay.stale = true;
    if (!targetWindow || !changes.Kept())
        return;
    tiles.MarkAll();
    if (useSurface)
        DrawOnSurface();
    else if (renderer && texture)
        DrawWithRenderer();
}

void PresenterShow(const std::uint32_t* pixels, int width, int height, int pitch, int interval)
{
    if (!targetWindow || !pixels || width <= 0 || height <= 0)
        return;
    TrackFrameSize(width, height);
    const bool changed = changes.Compare(pixels, pitch, tiles);
    if (!changed && !Settling())
        return;
    if (!useSurface) {
        ShowWithRenderer(changed, interval);
        return;
    }
    if (Settling())
        surfaceWay.stale = true;
    DrawOnSurface();
}

long PresenterDrawCount()
{
    return drawCount;
}

bool PresenterUsesWindowSurface()
{
    return targetWindow && useSurface;
}

} // namespace platform::sdl
