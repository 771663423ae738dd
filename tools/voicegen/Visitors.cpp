#include "tools/voicegen/Visitors.h"

#include <algorithm>
#include <cmath>

#include "tools/voicegen/Phrase.h"

namespace voicegen {

namespace {

struct Visitor {
    double speed;  // 2: half as long and an octave higher
    double gain;   // of the demo phrase's loudness
    bool heard;    // loud enough to start listening
};

constexpr Visitor kVisitors[] = {
    {1.0, 1.0, true},    // as the demo voice
    {2.5, 1.6, true},    // short and loud, clipped at the peaks
    {0.6, 0.35, true},   // long and quiet
    {1.3, 0.6, true},
    {1.0, 0.01, false},  // too soft for the tree
    {0.5, 0.8, true},    // the longest, an octave lower
};

// The silence after a voice: the tree hears at most a few seconds of it,
// and grows, replays and dissolves in about 12.5 s after the end of what it
// heard, so each voice finds it waiting.
constexpr double kSilenceSeconds = 14.0;

// The phrase read at `speed` with linear interpolation, scaled by `gain`.
void AppendVoice(const std::vector<std::int16_t>& phrase, const Visitor& visitor, std::vector<std::int16_t>& out)
{
    const std::size_t length = static_cast<std::size_t>(static_cast<double>(phrase.size()) / visitor.speed);
    for (std::size_t i = 0; i < length; ++i) {
        const double at = static_cast<double>(i) * visitor.speed;
        const std::size_t left = std::min(static_cast<std::size_t>(at), phrase.size() - 1);
        const std::size_t right = std::min(left + 1, phrase.size() - 1);
        const double fraction = at - static_cast<double>(left);
        const double value = visitor.gain * (phrase[left] * (1.0 - fraction) + phrase[right] * fraction);
        out.push_back(static_cast<std::int16_t>(std::lround(std::clamp(value, -32767.0, 32767.0))));
    }
}

} // namespace

VisitorRound SynthesiseVisitors()
{
    const std::vector<std::int16_t> phrase = SynthesisePhrase();
    VisitorRound round;
    for (const Visitor& visitor : kVisitors) {
        AppendVoice(phrase, visitor, round.samples);
        round.samples.resize(round.samples.size() + static_cast<std::size_t>(kSilenceSeconds * kSampleRate), 0);
        if (visitor.heard)
            ++round.visitors;
    }
    return round;
}

} // namespace voicegen
