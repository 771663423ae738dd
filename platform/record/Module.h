// The recorder is a module of its own, opened only when a run is recorded:
// FFmpeg's libraries (and the hundred more they bring) are then loaded by
// that run alone, and a machine without them still runs the piece. The
// program and the module meet only through these two tables of plain
// functions.
#pragma once

#include <cstdint>

namespace platform::record {

// Bumped whenever either table changes, so that a module of another build
// is refused instead of called wrongly.
constexpr int kModuleInterface = 1;

// The module's file, beside the program (a build) or in the installed
// library folder.
constexpr const char* kModuleFile = "quorin-record.so";

// What the program lends the recording: its log, its way of telling an
// output that could not be written, and its fault switches.
struct Host {
    void (*Info)(const char* text);
    void (*OutputFailure)(const char* file, const char* reason);
    bool (*FaultActive)(const char* point, long* code);
};

// A recording: one at a time, started, fed and finished from the program's
// own thread; the encoding runs on a thread of the module's.
struct Module {
    int interface;
    // Records to `path` as a video of `width` x `height`; false (told through
    // the host) when it cannot start.
    bool (*Start)(const Host* host, const char* path, int width, int height);
    // The frame presented now (X8R8G8B8 rows `pitchBytes` apart), shown from
    // `shownAt` on the clock; `wait`: room in the queue is waited for (the
    // simulated clock) rather than the frame left out.
    void (*AddFrame)(const std::uint32_t* pixels, int width, int height, int pitchBytes, std::uint32_t shownAt,
                     bool wait);
    // `count` stereo frames of the mixer's output, the first of them the
    // `firstFrame`th that a tap opened at `tapStart` on the clock heard.
    void (*AddSound)(std::uint32_t tapStart, std::int64_t firstFrame, const std::int16_t* frames, int count,
                     bool wait);
    // Encodes what is queued and writes the container's index. Safe to repeat.
    void (*Finish)();
};

} // namespace platform::record

// The module's one exported symbol.
extern "C" __attribute__((visibility("default"))) const platform::record::Module* QuorinRecordModule();
