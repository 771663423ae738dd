// How this run of the program is set up: the backend, the clock and the
// inputs and outputs chosen on the command line. The entry point fills the
// options before anything else runs; every area of the layer reads them.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct RuntimeOptions {
    bool windowed = false;       // a captioned window instead of the full-screen pop-up
    bool headless = false;       // no window system, no audio devices
    bool realtime = false;       // headless on the real clock
    std::string voiceFile;       // stands in for the microphone when set
    double voiceStart = 3.0;     // seconds of the clock before the voice file starts
    double voiceRepeat = 0.0;    // start the voice file again every so many seconds; 0: once
    long frames = -1;            // end after this many frames; -1: no limit
    long escapeAt = -1;          // hold Escape during this frame; -1: never
    std::string dumpDir;         // write every frame as PNG here when set
    std::string audioOut;        // write everything played to this WAV file when set
    int threads = 0;             // renderer worker threads; 0: the processor count, at most 8
    std::string sheetFile;       // contact sheet of the run when set
    long traceFrame = -1;        // trace every device call of this frame; -1: none
    std::string traceFile;
};

RuntimeOptions& Options();

// Brings up the backend the options name (headless, or SDL with a window
// system). Returns false with LastFailure() set when it cannot start.
bool StartRuntime();
// Takes the backend down; safe to repeat.
void StopRuntime();
// Puts everything back as at program start (tests): options, clock, queue,
// windows, keys, fault switches and the pseudo-random stream.
void ResetRuntime();

// Frames: the application marks the start and end of every frame it runs, so
// that the layer can number them (dumps, traces), hold Escape during the
// chosen frame and end the run after the chosen count, as a closed window.
void FrameBegin();
void FrameEnd();
// The number of the frame running now, or of the next one between frames.
long FrameIndex();

// Start-up failures: the part of the layer that failed notes what and which
// file or device; the entry point prints the last note.
void NoteFailure(const std::string& text);
const std::string& LastFailure();
void ClearFailure();

} // namespace platform
