// Where finished frames go: the window (through the backend), and, when the
// run asks for them, a PNG file per frame and a contact sheet of the run.
#pragma once

#include <cstdint>

#include "platform/base.h"

namespace platform::render {

// The device's Present: writes the frame numbered FrameIndex() to
// `--dump` DIR/frame-NNNNNN.png and into the `--sheet` contact sheet, then
// shows it in `window` with the presentation interval `interval`.
void PresentFrame(HWND window, const std::uint32_t* pixels, int width, int height, int pitchBytes, int interval);

// Writes the contact sheet now; it is also written at process exit. False
// when no sheet was asked for, no frame was shown, or the file cannot be written.
bool WriteContactSheet();

} // namespace platform::render
