// The real heaviest frame, shared by the software renderer's benchmark and
// its peers'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/RecordedFrame.h"

namespace treebench {

// Recorded once per program, from the bench app's first visit.
const rendertest::RecordedFrame& HeaviestFrame();

// With QUORIN_BENCH_DUMP=DIR in the environment, writes the 640 x 480
// picture a benchmark drew as DIR/NAME.png, so that anyone can look at what
// was measured.
void WritePictureIfAsked(const std::string& name, const std::vector<std::uint32_t>& pixels);

} // namespace treebench
