// The displays SDL offers: starting its video on a real one (never on its
// invisible stand-ins unless they are asked for by name), the monitor the
// command line chose, and how they read in the log and the device listing.
#pragma once

#include <string>

struct SDL_Rect;

namespace platform::sdl {

// Starts SDL's video and events; false with the failure noted, naming the
// display that was tried, when there is no real display.
bool InitVideo();
// The window system's display as the environment names it, quoted (":0").
std::string DisplayName();
// The bounds of the monitor --display chose; false with the failure noted
// when there is no such monitor.
bool ChosenDisplayBounds(SDL_Rect* bounds);
void LogChosenDisplay();
// One line: the monitor's number, name, current mode and every mode it offers.
std::string DescribeDisplay(int index);

} // namespace platform::sdl
