// The real heaviest frame, shared by the software renderer's benchmark and
// its peers'.
#pragma once

#include "tests/support/RecordedFrame.h"

namespace treebench {

// Recorded once per program, from the bench app's first visit.
const rendertest::RecordedFrame& HeaviestFrame();

} // namespace treebench
