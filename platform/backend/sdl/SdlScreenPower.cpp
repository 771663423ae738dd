#include "platform/backend/sdl/SdlScreenPower.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include "platform/log.h"

namespace platform::sdl {
namespace {

constexpr unsigned short kModeOn = 0;
constexpr unsigned short kModeOff = 3;

// The calls of the X library's DPMS extension (libXext), and Xlib's flush.
struct Dpms {
    Bool (*QueryExtension)(Display*, int*, int*);
    Bool (*Capable)(Display*);
    Status (*Info)(Display*, unsigned short*, unsigned char*);
    Status (*Enable)(Display*);
    Status (*Disable)(Display*);
    Status (*ForceLevel)(Display*, unsigned short);
    int (*Flush)(Display*);
};

bool toldMissing = false;
bool asleep = false;
// Power saving was off (a venue's `xset -dpms`) and was switched on only to
// put the monitor to sleep: it goes off again when the monitor wakes.
bool enabledForSleep = false;

void TellMissing(const char* why)
{
    if (toldMissing)
        return;
    toldMissing = true;
    log::Info("screen: %s, so the monitor stays on", why);
}

template <typename F>
bool Find(void* library, const char* name, F* function)
{
    *function = reinterpret_cast<F>(dlsym(library, name));
    return *function != nullptr;
}

// Loaded once and kept for the process: the calls are few and the library
// is a small one SDL itself may use.
const Dpms* LoadDpms()
{
    static Dpms dpms{};
    static const bool loaded = [] {
        void* xext = dlopen("libXext.so.6", RTLD_LAZY | RTLD_LOCAL);
        void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return xext && xlib && Find(xext, "DPMSQueryExtension", &dpms.QueryExtension) &&
               Find(xext, "DPMSCapable", &dpms.Capable) && Find(xext, "DPMSInfo", &dpms.Info) &&
               Find(xext, "DPMSEnable", &dpms.Enable) && Find(xext, "DPMSDisable", &dpms.Disable) &&
               Find(xext, "DPMSForceLevel", &dpms.ForceLevel) && Find(xlib, "XFlush", &dpms.Flush);
    }();
    return loaded ? &dpms : nullptr;
}

Display* DisplayOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}

void Sleep(const Dpms& dpms, Display* display)
{
    unsigned short level = kModeOn;
    unsigned char enabled = 0;
    dpms.Info(display, &level, &enabled);
    enabledForSleep = !enabled;
    if (enabledForSleep)
        dpms.Enable(display);
    dpms.ForceLevel(display, kModeOff);
    dpms.Flush(display);
    asleep = true;
    log::Info("screen: the monitor sleeps (DPMS off)");
}

void Wake(const Dpms& dpms, Display* display)
{
    dpms.ForceLevel(display, kModeOn);
    if (enabledForSleep)
        dpms.Disable(display);
    dpms.Flush(display);
    asleep = false;
    enabledForSleep = false;
    log::Info("screen: the monitor is awake (DPMS on)");
}

} // namespace

void SetScreenPower(SDL_Window* window, bool on)
{
    if (on == !asleep)
        return;
    Display* display = DisplayOf(window);
    if (!display) {
        TellMissing("the window system is not X");
        return;
    }
    const Dpms* dpms = LoadDpms();
    int eventBase = 0;
    int errorBase = 0;
    if (!dpms) {
        TellMissing("the X library has no power saving (libXext)");
        return;
    }
    if (!dpms->QueryExtension(display, &eventBase, &errorBase) || !dpms->Capable(display)) {
        TellMissing("the X server has no power saving (DPMS)");
        return;
    }
    if (on)
        Wake(*dpms, display);
    else
        Sleep(*dpms, display);
}

} // namespace platform::sdl
