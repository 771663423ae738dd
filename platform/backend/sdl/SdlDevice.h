// One of SDL's audio devices, kept open for weeks: chosen by name (or a
// unique part of it), watched for going away (SDL reports it stopped, or its
// name leaves SDL's list, as when the sound server moved our stream to some
// other source) and opened again when its name is back, each change told
// once in the operator's log. Closing never waits long on a device that
// stopped delivering.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::sound {

class SdlDevice {
public:
    // `role` names the device in the log ("microphone", "speakers");
    // `wanted` is the name asked for, empty for the sound server's default.
    SdlDevice(bool capture, const char* role, std::string wanted, const SDL_AudioSpec& spec);
    ~SdlDevice();
    SdlDevice(const SdlDevice&) = delete;
    SdlDevice& operator=(const SdlDevice&) = delete;

    // The first opening; false with `error` set.
    bool Open(std::string* error);
    // Looks at most a few times a second whether the device went away or
    // came back; true when it was opened again just now.
    bool Watch();
    // Closes the device while the program rests, and opens it again when
    // the rest ends; true when it was opened again just now. A device not
    // there at the end of the rest is told lost, and Watch brings it back.
    bool Rest(bool resting);
    // The open device; 0 while it is away.
    SDL_AudioDeviceID Id() const { return device; }
    const std::string& Name() const { return name; }
    // The device for messages: its name quoted, or "the default device".
    std::string Shown() const;

private:
    bool OpenFirst(std::string* error);
    // For the status page: the device by name, present or not.
    void NoteState(bool present) const;
    bool OpenNamed(const char* listedName, std::string* error);
    // SDL's name for the device now, "" when it has no name of its own
    // (the default of a driver that cannot tell), null when it is not listed.
    const char* Listed() const;
    void CloseDevice();

    bool capture;
    const char* role;
    std::string wanted;
    SDL_AudioSpec spec;
    std::string name; // the device opened first, by SDL's name for it
    bool acquired = false;
    bool resting = false;
    bool openBeforeRest = false;
    SDL_AudioDeviceID device = 0;
    std::uint64_t nextLook = 0;
};

} // namespace platform::sound
