// How this run of the program is set up and how it is going: the inputs and
// outputs chosen on the command line, the frames so far and what failed. The
// entry point fills the options before anything else runs; every area of the
// layer reads them.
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
    bool verbose = false;        // headless: the operator's log on simulated time
    bool quiet = false;          // only errors in the log
    int display = 0;             // the monitor to use, 0 first
    std::string microphone;      // the capture device, by name or a unique part of it; empty: default
    std::string speakers;        // the playback device, likewise
    bool reconnect = false;      // the image link retries after a refusal or a loss
    std::string recordFile;      // a video of the run with its sound when set
    int recordWidth = 640;       // the video's picture size
    int recordHeight = 480;
    bool keepRunning = false;    // draw and listen whatever window has the focus; full screen takes it back
    bool forgetVoices = false;   // remove the voice memory file as each cycle ends and at exit
    std::string status;          // serve the status page at [ADDRESS:]PORT when set
    std::string hours;           // opening hours in local time; empty: open all the time
};

RuntimeOptions& Options();

// Frames, as the application marks them (platform/startup.h): the number of
// the frame running now, or of the next one between frames.
long FrameIndex();
// The clock time by which the next frame is expected to begin, for the
// message pump's wait: the last frame's beginning plus the shortest time yet
// seen between two beginnings, less a millisecond (the loop may have read
// the clock just before the frame's beginning did); `now` + 1 until two
// frames have begun, and once that time has passed without a frame.
std::uint32_t NextFrameExpected(std::uint32_t now);
// A frame began at `now`; a frame ended.
void NoteFrameBegun(std::uint32_t now);
void NoteFrameEnded();
// The application runs no frame before the clock time `time` (it rests):
// the pump's wait may last until then. The next frame's beginning ends it.
void HoldFramesUntil(std::uint32_t time);

// The application rests (closed for the night): the layer lets go of what
// only a live piece needs (the speakers) and takes it again when it wakes.
void SetResting(bool resting);
bool Resting();

// Start-up failures: the part of the layer that failed notes what and which
// file or device; the entry point prints the last note.
void NoteFailure(const std::string& text);
const std::string& LastFailure();
void ClearFailure();

// Outputs asked for on the command line (dumps, sheet, sound, trace, video):
// one that cannot be written completely is told once, naming the file and
// why; the run goes on and ends with status 3.
void NoteOutputFailure(const std::string& file, const std::string& reason);
bool OutputFailed();

// Everything above as at program start (tests).
void ResetRunState();

} // namespace platform
