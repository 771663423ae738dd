// SDL's audio devices, shared by capture and playback. The audio driver is
// brought up on its own (not as a subsystem of SDL_Init), so that SDL_Quit
// never waits on a device we had to abandon: a capture device whose source
// stopped delivering cannot be closed (SDL waits for data forever), and we
// go on without it.
#pragma once

#include <SDL.h>

#include <string>

namespace platform::sound::sdl {

// Brings the audio driver up on first use; false with `error` set.
bool AcquireAudio(std::string* error);
// Takes the driver down when the last user lets go, unless a device was
// abandoned (the driver then stays up until the process ends).
void ReleaseAudio();

// Opens a device as SDL_OpenAudioDevice does, counting it as open.
SDL_AudioDeviceID OpenDevice(const char* name, bool capture, const SDL_AudioSpec& spec);
// Closes the device, waiting at most `timeoutMilliseconds`; false when the
// close did not finish in time and the device was abandoned.
bool CloseDeviceBounded(SDL_AudioDeviceID device, int timeoutMilliseconds);

// SDL learns of devices coming and going through its own link to the sound
// server, which a server that was restarted leaves dead, and the list of
// devices stale. While no device is open (and none was abandoned) the
// driver is brought up anew; false while it cannot be.
bool RenewDriverWhileIdle();

} // namespace platform::sound::sdl
