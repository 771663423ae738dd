/*
 * Brings up SDL's video, turning down drivers whose windows nobody would see, and then finds,
 * checks and describes monitors. InitVideo has to succeed before the functions that ask about
 * monitors can give useful answers, and its caller then owes SDL one SDL_QuitSubSystem with the
 * same flags. Failures are put into words here and left with NoteFailure; the return value tells
 * only that there was one.
 */
#include "platform/backend/sdl/SdlDisplay.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/core/DeviceState.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace platform::sdl {
namespace {

// A variable set to nothing counts as not set, so callers need to test only for null.
const char* Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// SDL falls back on these when no real display opens; a window there is
// seen by nobody, so they are used only when asked for.
bool IsStandIn(const char* driver)
{
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool AskedFor(const char* driver)
{
    // The hint can be a comma-separated list, so "x11,dummy" also counts as asking for "dummy".
    // SDL reads it from the environment variable SDL_VIDEODRIVER too.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked && std::strstr(asked, driver) != nullptr;
}

std::string NoDisplay()
{
    if (Environment("DISPLAY"))
        return "cannot open the display " + DisplayName() + "; use --headless where there is none";
    if (Environment("WAYLAND_DISPLAY"))
        return "cannot open the Wayland display " + DisplayName() + "; use --headless where there is none";
    return "no display: DISPLAY is not set; use --headless where there is none";
}

std::string ModeText(const SDL_DisplayMode& mode)
{
    std::string text = std::to_string(mode.w) + "x" + std::to_string(mode.h);
    // SDL gives 0 for an unknown rate, which is left out: "1920x1080 at 60 Hz", but "1920x1080"
    // alone.
    if (mode.refresh_rate > 0)
        text += " at " + std::to_string(mode.refresh_rate) + " Hz";
    return text;
}

// Without any of these no display can open, and asking SDL anyway lets the
// Wayland library write its own complaint about XDG_RUNTIME_DIR.
bool NoDisplayPossible()
{
    // XDG_RUNTIME_DIR counts because a Wayland client without WAYLAND_DISPLAY looks for its
    // default socket in that directory.
    return !Environment("DISPLAY") && !Environment("WAYLAND_DISPLAY") && !Environment("XDG_RUNTIME_DIR") &&
           !SDL_GetHint(SDL_HINT_VIDEODRIVER);
}

} // namespace

bool InitVideo()
{
    if (NoDisplayPossible() || SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        NoteFailure(NoDisplay());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (IsStandIn(driver) && !AskedFor(driver)) {
        // The start itself succeeded, so it has to be undone before failure is reported.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        NoteFailure(NoDisplay());
        return false;
    }
    return true;
}

// A Wayland session may run an X server beside it for X clients: the name
// is the one of the display the video driver speaks to.
std::string DisplayName()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool wayland = driver && std::strcmp(driver, "wayland") == 0;
    const char* name = wayland ? Environment("WAYLAND_DISPLAY") : Environment("DISPLAY");
    // "wayland-0" is the name the Wayland library itself falls back on. The other branch also
    // serves when no driver is up, as in the message about a Wayland display that did not open.
    if (!name)
        name = wayland ? "wayland-0" : Environment("WAYLAND_DISPLAY");
    return std::string("\"") + (name ? name : "") + "\"";
}

bool ChosenDisplayBounds(SDL_Rect* bounds)
{
    const int display = Options().display;
    const int count = SDL_GetNumVideoDisplays();
    // With two monitors, 0 and 1 pass and 2 is refused. A count of -1 from SDL refuses every
    // number from 0 up, and the message then shows it as 0.
    if (display >= count || SDL_GetDisplayBounds(display, bounds) != 0) {
        NoteFailure("there is no monitor " + std::to_string(display) + " on the display " + DisplayName() + " (it has " +
                    std::to_string(count < 0 ? 0 : count) + ", numbered from 0)");
        return false;
    }
    return true;
}

void LogChosenDisplay()
{
    const int display = Options().display;
    // Zeroed so that the text below is still defined when SDL cannot tell the mode.
    SDL_DisplayMode mode{};
    SDL_GetCurrentDisplayMode(display, &mode);
    const char* name = SDL_GetDisplayName(display);
    log::Info("display %s, monitor %d (%s): %s", DisplayName().c_str(), display, name ? name : "unnamed",
              ModeText(mode).c_str());
    const std::string shown = DisplayName() + ", monitor " + std::to_string(display) + " (" + (name ? name : "unnamed") + ")";
    NoteDevice(DeviceRole::Display, true, log::NowMs(), shown.c_str(), ModeText(mode).c_str());
}

std::string DescribeDisplay(int index)
{
    const char* name = SDL_GetDisplayName(index);
    SDL_DisplayMode current{};
    SDL_GetCurrentDisplayMode(index, &current);
    std::string line = "display " + std::to_string(index) + ": " + (name ? name : "unnamed") + ", " +
                       ModeText(current) + "; modes:";
    // A negative count, SDL's sign of failure, leaves the list after "modes:" empty.
    const int modes = SDL_GetNumDisplayModes(index);
    for (int m = 0; m < modes; ++m) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(index, m, &mode) == 0)
            line += (m == 0 ? " " : ", ") + ModeText(mode);
    }
    return line;
}

} // namespace platform::sdl
