#include "platform/backend/sdl/SdlFocus.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

namespace platform::sdl {
namespace {

constexpr Uint32 kLookEveryMs = 250;

using GetInputFocus = int (*)(Display*, Window*, int*);
using DefaultRootWindow = Window (*)(Display*);

// The X library's calls, from the copy SDL loaded (the program does not
// link it); null without X.
struct Xlib {
    GetInputFocus getInputFocus = nullptr;
    DefaultRootWindow defaultRootWindow = nullptr;
};

const Xlib& LoadedXlib()
{
    static const Xlib xlib = [] {
        Xlib found;
        if (void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
            found.getInputFocus = reinterpret_cast<GetInputFocus>(dlsym(library, "XGetInputFocus"));
            found.defaultRootWindow = reinterpret_cast<DefaultRootWindow>(dlsym(library, "XDefaultRootWindow"));
            dlclose(library);
        }
        return found;
    }();
    return xlib;
}

// X gives the focus to nobody (None), to whatever is under the pointer
// (PointerRoot, 1) or to the root window when its holder goes.
bool NoWindowHoldsTheFocus(SDL_Window* window)
{
    const Xlib& xlib = LoadedXlib();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!xlib.getInputFocus || !xlib.defaultRootWindow || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    Window holder = 0;
    int revertTo = 0;
    xlib.getInputFocus(display, &holder, &revertTo);
    return holder == None || holder == PointerRoot || holder == xlib.defaultRootWindow(display);
}

} // namespace

void TakeBackUnheldFocus(SDL_Window* window)
{
    static Uint32 lastLook = 0;
    if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0)
        return;
    const Uint32 now = SDL_GetTicks();
    if (now - lastLook < kLookEveryMs)
        return;
    lastLook = now;
    if (!NoWindowHoldsTheFocus(window))
        return;
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
}

} // namespace platform::sdl
