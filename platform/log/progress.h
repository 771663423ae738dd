// How far a long headless run is, for whoever watches its terminal: one
// line on standard error, rewritten in place a few times a second,
//   frame 523 of 1117 | 0:26.7 simulated | 148 frames/s | 0:04 left
// Nothing is written with a window, when standard error is not a terminal,
// or when the log is on (it tells the run's story itself).
#pragma once

namespace platform::progress {

// After each frame; `framesDone` counts from the run's start, of
// `totalFrames` (or of no known total when not above 0). Only headless runs
// show the line.
void FrameDone(long framesDone, long totalFrames, bool headless);
// Takes the line away, before another line goes to standard error and at
// the end of the run; the next frame draws it again.
void Clear();

} // namespace platform::progress
