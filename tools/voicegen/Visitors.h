// A day of visitors for long runs: the demo phrase as different people say
// it (shorter and higher, longer and lower, loud, quiet, too soft to be
// heard), each followed by silence long enough for the tree to have grown,
// replayed and dissolved before the next one speaks.
#pragma once

#include <cstdint>
#include <vector>

namespace voicegen {

struct VisitorRound {
    std::vector<std::int16_t> samples; // at kSampleRate
    int visitors = 0;                  // voices meant to be heard, the too-soft one not counted
};

VisitorRound SynthesiseVisitors();

} // namespace voicegen
