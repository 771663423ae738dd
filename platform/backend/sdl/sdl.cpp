// The SDL backend: one SDL window per window of the layer, SDL's events as
// window messages and key changes.
#include <SDL.h>

#include <string>

#include "platform/backend/Backend.h"
#include "platform/backend/sdl/SdlPresenter.h"
#include "platform/backend/sdl/SdlWait.h"
#include "platform/runtime.h"
#include "platform/user/internal.h"

namespace platform {
namespace {

// SDL reports one close request twice: as the window's close event and then
// as a quit. The quit that follows a window close is the same request.
bool quitBelongsToClose = false;

SDL_Window* SdlWindowOf(HWND hwnd)
{
    return static_cast<SDL_Window*>(hwnd->backendData);
}

HWND WindowWithId(Uint32 id)
{
    HWND main = user::MainWindow();
    if (main && main->backendData && SDL_GetWindowID(SdlWindowOf(main)) == id)
        return main;
    return nullptr;
}

bool Init()
{
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        NoteFailure(std::string("cannot open the display (") + SDL_GetError() +
                    "); use --headless where there is none");
        return false;
    }
    quitBelongsToClose = false;
    return true;
}

void Quit()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Quit();
}

bool CreateWindow(HWND hwnd, const char* title, bool popup, int clientWidth, int clientHeight)
{
    const Uint32 flags = SDL_WINDOW_HIDDEN | (popup ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, clientWidth,
                                          clientHeight, flags);
    if (!window) {
        NoteFailure(std::string("cannot create the window (") + SDL_GetError() + ")");
        return false;
    }
    hwnd->backendData = window;
    sdl::PresenterAttach(window);
    return true;
}

void DestroyWindow(HWND hwnd)
{
    if (!hwnd->backendData)
        return;
    sdl::PresenterDetach();
    SDL_DestroyWindow(SdlWindowOf(hwnd));
    hwnd->backendData = nullptr;
}

void ShowWindow(HWND hwnd, bool visible)
{
    if (!hwnd->backendData)
        return;
    if (visible) {
        SDL_ShowWindow(SdlWindowOf(hwnd));
        SDL_RaiseWindow(SdlWindowOf(hwnd));
    } else {
        SDL_HideWindow(SdlWindowOf(hwnd));
    }
}

void PostActivation(HWND hwnd, bool active)
{
    PostMessageA(hwnd, WM_ACTIVATEAPP, active ? 1 : 0, 0);
    PostMessageA(hwnd, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

void HandleWindowEvent(const SDL_WindowEvent& event)
{
    HWND hwnd = WindowWithId(event.windowID);
    if (!hwnd)
        return;
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        quitBelongsToClose = true;
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_SHOWN:
        sdl::PresenterInvalidate();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
        sdl::PresenterInvalidate();
        PostActivation(hwnd, true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
        PostActivation(hwnd, false);
        break;
    default:
        break;
    }
}

void HandleQuit()
{
    if (quitBelongsToClose) {
        quitBelongsToClose = false;
        return;
    }
    if (HWND main = user::MainWindow())
        PostMessageA(main, WM_CLOSE, 0, 0);
}

void HandleKey(const SDL_KeyboardEvent& event)
{
    if (event.keysym.sym == SDLK_ESCAPE && !event.repeat)
        user::SetKeyDown(VK_ESCAPE, event.type == SDL_KEYDOWN);
}

void PumpEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            HandleQuit();
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(event.key);
            break;
        default:
            break;
        }
    }
}

void Wait(pollfd* descriptors, int count, std::int64_t nanoseconds)
{
    HWND main = user::MainWindow();
    sdl::WaitForEvents(main ? SdlWindowOf(main) : nullptr, descriptors, count, nanoseconds);
}

void ShowCursor(bool visible)
{
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void Present(HWND hwnd, const std::uint32_t* pixels, int width, int height, int pitch, int interval)
{
    if (hwnd && hwnd->backendData)
        sdl::PresenterShow(pixels, width, height, pitch, interval);
}

const Backend sdlBackend = {
    "sdl", Init, Quit, CreateWindow, DestroyWindow, ShowWindow, PumpEvents, Wait, ShowCursor, Present,
};

} // namespace

const Backend& SdlBackend()
{
    return sdlBackend;
}

} // namespace platform
