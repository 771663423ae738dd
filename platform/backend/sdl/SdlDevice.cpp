/*
 * Keeps one SDL audio device usable through losses and rests. Open takes a share of the audio
 * driver, settles the device's name and opens it; afterwards Watch and Rest close it and reopen it
 * under that name, with the id at 0 while it is closed. Nothing here runs by itself, so Watch has
 * to be called again and again. The share of the driver is held through every closing, until the
 * destructor gives it back.
 */
#include "platform/backend/sdl/SdlDevice.h"

#include <cctype>
#include <cstring>

#include "platform/backend/sdl/SdlAudio.h"
#include "platform/backend/sdl/SdlDevices.h"
#include "platform/core/DeviceState.h"
#include "platform/log.h"

namespace platform::sound {
namespace {

// How long closing may wait for a device that stopped delivering.
constexpr int kCloseTimeoutMilliseconds = 1000;
// How often a device is looked at while open, and tried while away.
constexpr std::uint64_t kLookEveryMilliseconds = 250;
constexpr std::uint64_t kRetryEveryMilliseconds = 1000;

// SDL's name of the sound server's default device; empty where the driver
// cannot tell.
std::string DefaultName(bool capture)
{
    char* name = nullptr;
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(&name, &spec, capture ? 1 : 0) != 0 || !name)
        return "";
    std::string text = name;
    // SDL allocated the name for the caller, so it is copied and then freed here.
    SDL_free(name);
    return text;
}

// A device that comes back may come back numbered: SDL calls it "NAME (2)"
// when it still knew it as NAME.
bool IsNamed(const char* listed, const std::string& name)
{
    const std::size_t length = std::strlen(listed);
    if (length < name.size() || name.compare(0, name.size(), listed, name.size()) != 0)
        return false;
    if (length == name.size())
        return true;
    const char* rest = listed + name.size();
    // For the name "Mic", the listed "Mic (2)" is 7 long, just the 3 + 4 needed for a bracket pair
    // with one digit in it. "Mic (USB)" gets this far but fails the digit check below.
    if (std::strncmp(rest, " (", 2) != 0 || listed[length - 1] != ')' || length < name.size() + 4)
        return false;
    for (const char* digit = rest + 2; digit < listed + length - 1; ++digit)
        if (!std::isdigit(static_cast<unsigned char>(*digit)))
            return false;
    return true;
}

} // namespace

SdlDevice::SdlDevice(bool isCapture, const char* deviceRole, std::string wantedName, const SDL_AudioSpec& wantedSpec)
    : capture(isCapture), role(deviceRole), wanted(std::move(wantedName)), spec(wantedSpec)
{
}

SdlDevice::~SdlDevice()
{
    // The device goes before the share of the driver, since the last release may take the driver
    // down.
    CloseDevice();
    if (acquired)
        sdl::ReleaseAudio();
}

bool SdlDevice::Open(std::string* error)
{
    const bool opened = OpenFirst(error);
    NoteState(opened);
    return opened;
}

bool SdlDevice::OpenFirst(std::string* error)
{
    if (!sdl::AcquireAudio(error))
        return false;
    // Set before anything below can fail, so that the destructor gives the share back after a
    // failed Open too.
    acquired = true;
    if (!wanted.empty() && !FindDevice(capture, wanted, &name, error))
        return false;
    // The default is pinned by name here: a later reopening looks for this same device, not for
    // whatever has become the default since.
    if (wanted.empty())
        name = DefaultName(capture);
    if (!OpenNamed(name.empty() ? nullptr : name.c_str(), error))
        return false;
    log::Info("%s: %s opened", role, Shown().c_str());
    return true;
}

void SdlDevice::NoteState(bool present) const
{
    const std::string shown = name.empty() ? (wanted.empty() ? std::string("default") : wanted) : name;
    NoteDevice(capture ? DeviceRole::Microphone : DeviceRole::Speakers, present, log::NowMs(), shown.c_str());
}

// Without a name (a driver that cannot tell its default), the default.
bool SdlDevice::OpenNamed(const char* listedName, std::string* error)
{
    device = sdl::OpenDevice(listedName, capture, spec);
    if (device != 0)
        return true;
    if (error) {
        std::string driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "no";
        *error = "cannot open " + Shown() + " of SDL's " + driver + " driver (" + SDL_GetError() + ")";
    }
    return false;
}

// Looked at on the frame path: no allocation.
const char* SdlDevice::Listed() const
{
    if (name.empty())
        return "";
    const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
    for (int i = 0; i < count; ++i)
        if (const char* listed = SDL_GetAudioDeviceName(i, capture ? 1 : 0); listed && IsNamed(listed, name))
            return listed;
    return nullptr;
}

std::string SdlDevice::Shown() const
{
    return name.empty() ? std::string("the default device") : "\"" + name + "\"";
}

void SdlDevice::CloseDevice()
{
    // The id is dropped whether or not the close finished in time; an abandoned device is never
    // tried again through it.
    if (device != 0)
        sdl::CloseDeviceBounded(device, kCloseTimeoutMilliseconds);
    device = 0;
}

bool SdlDevice::Rest(bool rest)
{
    if (rest == resting || !acquired)
        return false;
    resting = rest;
    if (resting) {
        // Remembered so that a device already lost before the rest is not reported lost a second
        // time when it ends.
        openBeforeRest = device != 0;
        CloseDevice();
        return false;
    }
    // If the reopening below fails, the next call of Watch tries again without waiting out an old
    // interval.
    nextLook = 0;
    const char* listed = Listed();
    // The listed name is used rather than the stored one, as it may now carry a number; an empty
    // one becomes null, which asks SDL for the default.
    if (listed && OpenNamed(*listed ? listed : nullptr, nullptr))
        return true;
    if (openBeforeRest)
        log::Error("%s: %s lost; going on without it until it returns", role, Shown().c_str());
    return false;
}

bool SdlDevice::Watch()
{
    const std::uint64_t now = SDL_GetTicks64();
    if (!acquired || resting || now < nextLook)
        return false;
    // Looking at 5000 ms puts the next look at 5250 with the device open, at 6000 with it away. A
    // loss found below keeps the shorter wait, so the first retry comes after 250 ms.
    nextLook = now + (device != 0 ? kLookEveryMilliseconds : kRetryEveryMilliseconds);
    if (device != 0) {
        if (SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_STOPPED && Listed())
            return false;
        CloseDevice();
        log::Error("%s: %s lost; going on without it until it returns", role, Shown().c_str());
        NoteState(false);
        return false;
    }
    // SDL's list may be stale, so the driver is renewed before the name is looked up. While
    // another device is open the driver is left alone and the present list has to do.
    if (!sdl::RenewDriverWhileIdle())
        return false;
    const char* listed = Listed();
    if (!listed || !OpenNamed(*listed ? listed : nullptr, nullptr))
        return false;
    log::Info("%s: %s back", role, Shown().c_str());
    NoteState(true);
    return true;
}

} // namespace platform::sound
