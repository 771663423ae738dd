// The device listing of the command line, as SDL sees the machine.
#include <SDL.h>

#include <string>

#include "platform/backend/sdl/SdlDisplay.h"
#include "platform/devices.h"
#include "platform/runtime.h"

namespace platform {
namespace {

void PrintDisplays(std::FILE* out)
{
    if (!sdl::InitVideo()) {
        // The reason goes into the listing, then is cleared so that it does not linger as a
        // failure of the run. InitVideo has already undone its own start, so nothing is left to
        // quit.
        std::fprintf(out, "display: none (%s)\n", LastFailure().c_str());
        ClearFailure();
        return;
    }
    const int count = SDL_GetNumVideoDisplays();
    for (int index = 0; index < count; ++index)
        std::fprintf(out, "%s\n", sdl::DescribeDisplay(index).c_str());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void PrintAudioDevices(std::FILE* out, bool capture, const char* kind)
{
    const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
    // SDL answers -1 when it cannot list the devices; that prints as none found, and the loop
    // below does not run.
    if (count <= 0)
        std::fprintf(out, "%s: none found\n", kind);
    for (int index = 0; index < count; ++index) {
        const char* name = SDL_GetAudioDeviceName(index, capture ? 1 : 0);
        std::fprintf(out, "%s: %s\n", kind, name ? name : "");
    }
}

void PrintSoundDevices(std::FILE* out)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(out, "sound: none (%s)\n", SDL_GetError());
        return;
    }
    PrintAudioDevices(out, true, "microphone");
    PrintAudioDevices(out, false, "speakers");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace

// Each part reports its own failure and returns, so a machine without a display still lists its
// sound devices. The final SDL_Quit ends every SDL subsystem, including any a caller had running.
void PrintDevices(std::FILE* out)
{
    PrintDisplays(out);
    PrintSoundDevices(out);
    SDL_Quit();
}

} // namespace platform
