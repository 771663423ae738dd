// The devices this machine offers the installation, for the operator who
// chooses them on the command line.
#pragma once

#include <cstdio>

namespace platform {

// Writes one line per monitor (with its modes), then one per capture and per
// playback device, by the names the command line takes.
void PrintDevices(std::FILE* out);

} // namespace platform
