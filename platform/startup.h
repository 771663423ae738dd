// Bringing the layer up and down around the program, and the frames it runs:
// the backend the options name, the clock, the modules, the outputs and the
// service manager's notifications.
#pragma once

namespace platform {

// Brings up the backend the options name (headless, or SDL with a window
// system). Returns false with LastFailure() set when it cannot start.
bool StartRuntime();
// Takes the backend down; safe to repeat.
void StopRuntime();
// Puts everything back as at program start (tests): options, clock, queue,
// windows, keys, fault switches and the pseudo-random stream.
void ResetRuntime();

// The application marks the start and end of every frame it runs, so that
// the layer can number them (dumps, traces), hold Escape during the chosen
// frame and end the run after the chosen count, as a closed window.
void FrameBegin();
void FrameEnd();

} // namespace platform
