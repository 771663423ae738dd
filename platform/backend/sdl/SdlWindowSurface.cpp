#include "platform/backend/sdl/SdlWindowSurface.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstring>

namespace platform::sdl {
namespace {

// Without the shared-memory extension SDL would send every frame through
// the X connection itself, a copy of the whole screen on every frame. The X
// library is the one SDL loaded; it is not linked to the program.
bool XServerSharesMemory(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib)
        return false;
    using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
    auto query = reinterpret_cast<QueryExtension>(dlsym(xlib, "XQueryExtension"));
    int opcode = 0, event = 0, error = 0;
    const bool shares = query && query(info.info.x11.display, "MIT-SHM", &opcode, &event, &error);
    dlclose(xlib);
    return shares;
}

// SDL's own drivers without a display keep the window's pixels in memory.
bool InMemoryDriver(const char* driver)
{
    return std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
}

} // namespace

SDL_Surface* OpenWindowSurface(SDL_Window* window, std::string* problem)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver)
        driver = "";
    if (std::strcmp(driver, "x11") == 0) {
        if (!XServerSharesMemory(window)) {
            *problem = "the X server offers no shared memory";
            return nullptr;
        }
    } else if (!InMemoryDriver(driver)) {
        *problem = std::string("the ") + driver + " video driver offers no window surface of its own";
        return nullptr;
    }
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
        *problem = std::string("the display's pixels are ") + SDL_GetPixelFormatName(format);
        return nullptr;
    }
    // Otherwise SDL would draw the window's surface through OpenGL itself.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface)
        *problem = std::string("SDL gives no window surface (") + SDL_GetError() + ")";
    return surface;
}

} // namespace platform::sdl
