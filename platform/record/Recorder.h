// The video of a run (--record FILE): every frame presented and the sound
// played, on the clock in use, encoded by a worker thread of its own so that
// the frames keep their time. The hooks copy what they are given into a
// bounded queue and allocate nothing once the recording runs. The encoders
// live in a module of their own; a module or library that is missing is told
// as the video that cannot be written.
#pragma once

#include <cstdint>
#include <memory>

namespace platform::sound {
class Output;
}

namespace platform::record {

struct Module;

// The recorder to use instead of the module file: one linked into the
// program itself (the tests).
void UseModule(const Module* module);

// Opens the recorder's module when the run is recorded, at start-up, so that
// loading FFmpeg's libraries holds up no frame and a missing one is told at
// once. The first hook opens it otherwise.
void Open();

// The frame presented now (X8R8G8B8 rows, `pitchBytes` apart), shown from
// this reading of the clock until the next one.
void AddFrame(const std::uint32_t* pixels, int width, int height, int pitchBytes);

// The mixer's output that the recording hears, from this reading of the
// clock on; null when no recording was asked for.
std::unique_ptr<sound::Output> OpenSoundTap();

// Ends the recording: what is queued is encoded, the container's index is
// written. A recording that could not be written is told here at the latest
// (platform::NoteOutputFailure). Safe to repeat.
void Finish();

} // namespace platform::record
