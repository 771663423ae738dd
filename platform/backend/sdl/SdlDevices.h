// Choosing among the sound devices SDL offers: by the name the command line
// gives (or a unique part of it), checked at start-up.
#pragma once

#include <string>

namespace platform::sound {

// The name in SDL's list of capture or playback devices that `wanted`
// names: the name itself or a unique part of it, in any case. False with
// `error` naming what was asked for and what there is.
bool FindDevice(bool capture, const std::string& wanted, std::string* name, std::string* error);

// For start-up: the devices chosen on the command line exist (none is
// checked headless, nor the microphone when a voice file stands in for it).
// False with the failure noted.
bool CheckChosenDevices();

} // namespace platform::sound
