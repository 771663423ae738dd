// The recorder's side of a recording: every frame presented and the sound
// played, on the clock in use, encoded by a worker thread of its own so that
// the frames keep their time. What the program hands over is copied into a
// bounded queue; nothing is allocated once the recording runs.
#pragma once

#include "platform/record/Module.h"

namespace platform::record {

// The table the module's entry point answers (and the tests use directly).
const Module& RecorderModule();

} // namespace platform::record
