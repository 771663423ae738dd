// Where finished frames go: the window (through the backend), and, when the
// run asks for them, a PNG file per frame and a contact sheet of the run.
#pragma once

#include <cstdint>

#include "platform/base.h"

namespace platform::render {

// The device's Present: queues the frame numbered FrameIndex() for
// `--dump` DIR/frame-NNNNNN.png, takes it into the `--sheet` contact sheet,
// then shows it in `window` with the presentation interval `interval`.
void PresentFrame(HWND window, const std::uint32_t* pixels, int width, int height, int pitchBytes, int interval);

// At the end of the run, before its exit status is chosen: waits for the
// dumped frames to be written and writes the contact sheet. An output that
// cannot be written is told once through NoteOutputFailure. Safe to repeat.
void FinishFrameOutputs();

} // namespace platform::render
