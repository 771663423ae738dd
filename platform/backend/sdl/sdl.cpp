// The SDL backend: one SDL window per window of the layer, SDL's events as
// window messages and key changes.
#include <SDL.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/backend/Backend.h"
#include "platform/backend/sdl/SdlDisplay.h"
#include "platform/backend/sdl/SdlFocus.h"
#include "platform/backend/sdl/SdlLog.h"
#include "platform/backend/sdl/SdlMicrophone.h"
#include "platform/backend/sdl/SdlPresenter.h"
#include "platform/backend/sdl/SdlScreenPower.h"
#include "platform/backend/sdl/SdlSpeakers.h"
#include "platform/backend/sdl/SdlWait.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/sound/FileMicrophone.h"
#include "platform/user/internal.h"

namespace platform {
namespace {

// SDL reports one close request twice: as the window's close event and then
// as a quit. The quit that follows a window close is the same request.
bool quitBelongsToClose = false;
// SDL turns SIGINT and SIGTERM into a quit by itself; these it leaves to
// their default, which would end the program with no output finished.
constexpr std::initializer_list<int> kSignalsSdlLeaves = {SIGHUP, SIGQUIT};
bool signalQuitPosted = false;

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

// Xlib's own answer to a lost connection is exit(), which runs the static
// destructors while the sound and render threads still run, and can hang
// there. The installation's supervisor needs an end it can see.
int OnDisplayLost(void*)
{
    log::Error("the display %s went away", sdl::DisplayName().c_str());
    _exit(1);
}

// The X library is the one SDL loaded; it is not linked to the program.
void EndWhenTheDisplayGoes()
{
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0)
        return;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib)
        return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler")))
        set(OnDisplayLost);
    dlclose(xlib);
}

bool Init()
{
    sdl::LogThroughOperatorsLog();
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (!sdl::InitVideo())
        return false;
    EndWhenTheDisplayGoes();
    quitBelongsToClose = false;
    signalQuitPosted = false;
    CatchTerminationSignals(kSignalsSdlLeaves);
    return true;
}

void Quit()
{
    ReleaseTerminationSignals(kSignalsSdlLeaves);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Quit();
}

bool CreateWindow(HWND hwnd, const char* title, bool popup, int clientWidth, int clientHeight)
{
    SDL_Rect bounds{};
    if (!sdl::ChosenDisplayBounds(&bounds))
        return false;
    // The pop-up is made at the display's own place and size: a window
    // manager then only confirms the full screen, and without one (a kiosk
    // session) nobody else would give the window that size.
    const int display = Options().display;
    SDL_Window* window =
        popup ? SDL_CreateWindow(title, bounds.x, bounds.y, bounds.w, bounds.h,
                                 SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP)
              : SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                 clientWidth, clientHeight, SDL_WINDOW_HIDDEN);
    if (!window) {
        NoteFailure(std::string("cannot create the window (") + SDL_GetError() + ")");
        return false;
    }
    hwnd->backendData = window;
    sdl::PresenterAttach(window);
    sdl::LogChosenDisplay();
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
        log::Info("the window system asked the window to close");
        quitBelongsToClose = true;
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_MAXIMIZED:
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

void CloseOnSignal()
{
    log::Info("asked to quit (a termination signal)");
    if (HWND main = user::MainWindow())
        PostMessageA(main, WM_CLOSE, 0, 0);
}

void HandleQuit()
{
    if (quitBelongsToClose) {
        quitBelongsToClose = false;
        return;
    }
    CloseOnSignal();
}

void HandleKey(const SDL_KeyboardEvent& event)
{
    if (event.keysym.sym == SDLK_ESCAPE && !event.repeat)
        user::SetKeyDown(VK_ESCAPE, event.type == SDL_KEYDOWN);
}

// With --keep-running a full-screen piece takes the focus back once the
// window that took it has gone, so that the keyboard (Escape) reaches it.
void KeepTheFocus()
{
    HWND main = user::MainWindow();
    if (!Options().keepRunning || !main || !main->backendData)
        return;
    SDL_Window* window = SdlWindowOf(main);
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP)
        sdl::TakeBackUnheldFocus(window);
}

void PumpEvents()
{
    KeepTheFocus();
    if (TerminationRequested() && !signalQuitPosted && user::MainWindow()) {
        signalQuitPosted = true;
        CloseOnSignal();
    }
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

std::unique_ptr<sound::CaptureSource> OpenMicrophone(const std::string& wanted, std::string* problem)
{
    return sound::SdlMicrophone::Open(sound::kCaptureRate, wanted, problem);
}

std::unique_ptr<sound::Output> OpenSpeakers(const std::string& wanted, std::string* problem)
{
    return sound::SpeakerOutput::Open(wanted, problem);
}

void SetScreenPower(HWND hwnd, bool on)
{
    if (hwnd && hwnd->backendData)
        sdl::SetScreenPower(SdlWindowOf(hwnd), on);
}

const Backend sdlBackend = {
    "sdl",      Init,    Quit,           CreateWindow, DestroyWindow, ShowWindow,     PumpEvents, Wait,
    ShowCursor, Present, OpenMicrophone, OpenSpeakers, SetScreenPower,
};

} // namespace

const Backend& SdlBackend()
{
    return sdlBackend;
}

} // namespace platform
