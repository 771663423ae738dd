// The machine's devices as SDL sees them: listed for the command line, and
// the sound devices it names chosen and checked.
#include "platform/backend/sdl/SdlDevices.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/backend/sdl/SdlAudio.h"
#include "platform/backend/sdl/SdlDisplay.h"
#include "platform/devices.h"
#include "platform/runtime.h"

namespace platform::sound {
namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const char* Kind(bool capture)
{
    return capture ? "capture" : "playback";
}

std::vector<std::string> DeviceNames(bool capture)
{
    std::vector<std::string> names;
    // SDL answers -1 when it cannot tell the number; the loop then does not run and the list stays
    // empty.
    const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, capture ? 1 : 0))
            names.emplace_back(name);
    return names;
}

std::string Quoted(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "\"" : ", \"") + name + "\"";
    return text.empty() ? "none" : text;
}

} // namespace

// An exact match, ignoring case, wins at once, even after partial matches were collected. With
// "USB Mic" and "USB Mic 2" listed, "usb mic" finds the first, "mic 2" the second, and "usb" fails
// as ambiguous. Of two devices with the same name the first is taken. The audio driver must be up,
// and an empty `wanted` is part of every name, so callers test for that first.
bool FindDevice(bool capture, const std::string& wanted, std::string* name, std::string* error)
{
    const std::vector<std::string> names = DeviceNames(capture);
    const std::string part = Lower(wanted);
    std::vector<std::string> matches;
    for (const std::string& candidate : names) {
        if (Lower(candidate) == part) {
            *name = candidate;
            return true;
        }
        if (Lower(candidate).find(part) != std::string::npos)
            matches.push_back(candidate);
    }
    if (matches.size() == 1) {
        *name = matches.front();
        return true;
    }
    if (error)
        *error = matches.empty() ? std::string("no ") + Kind(capture) + " device matches \"" + wanted +
                                       "\" (there are: " + Quoted(names) + ")"
                                 : "\"" + wanted + "\" matches more than one " + Kind(capture) +
                                       " device: " + Quoted(matches);
    return false;
}

bool CheckChosenDevices()
{
    const RuntimeOptions& options = Options();
    if (options.headless)
        return true;
    const bool checkMicrophone = !options.microphone.empty() && options.voiceFile.empty();
    if (!checkMicrophone && options.speakers.empty())
        return true;
    std::string error;
    // The driver is needed only while the names are compared; the share taken here is given back
    // below, before the result is reported.
    if (!sdl::AcquireAudio(&error)) {
        NoteFailure("no sound devices to choose from (" + error + ")");
        return false;
    }
    std::string name;
    // A microphone that is not found ends the search, so `error` tells of the first failure only.
    // The name found is discarded: the device looks it up again when it opens.
    const bool found = (!checkMicrophone || FindDevice(true, options.microphone, &name, &error)) &&
                       (options.speakers.empty() || FindDevice(false, options.speakers, &name, &error));
    sdl::ReleaseAudio();
    if (!found)
        NoteFailure(error);
    return found;
}

} // namespace platform::sound

namespace platform {
namespace {

void PrintDisplays(std::FILE* out)
{
    if (!sdl::InitVideo()) {
        // InitVideo has noted its failure; it is printed as part of the listing and then cleared,
        // so that a missing display does not count as the failure of the run.
        std::fprintf(out, "display: none (%s)\n", LastFailure().c_str());
        ClearFailure();
        return;
    }
    const int count = SDL_GetNumVideoDisplays();
    for (int index = 0; index < count; ++index)
        std::fprintf(out, "%s\n", sdl::DescribeDisplay(index).c_str());
    // Gives back the same two subsystems that InitVideo started, as SDL counts each start.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void PrintAudioDevices(std::FILE* out, bool capture, const char* kind)
{
    const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
    // Covers both an empty list and the -1 SDL gives when it cannot tell.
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

// Displays and sound are listed independently, so a machine without a display still shows its
// sound devices. SDL_Quit at the end shuts down every subsystem, so nothing else may be using SDL
// when this is called.
void PrintDevices(std::FILE* out)
{
    PrintDisplays(out);
    PrintSoundDevices(out);
    SDL_Quit();
}

} // namespace platform
