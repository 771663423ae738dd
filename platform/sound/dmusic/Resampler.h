// One sound brought to the output rate as it plays, repeated as often as it
// is heard: libsamplerate's band-limited sinc converter, so that what lies
// above the output's half rate is filtered away instead of folding back
// into the audible band. Fed from the sound as output is asked for, so the
// cost is spread over the frames it plays in, and the same requests give the
// same samples.
#pragma once

#include <samplerate.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/WavFile.h"

namespace platform::sound {

class Resampler {
public:
    // `plays` is how many times the sound is heard; 0: without end. Null
    // when the rate is too far from `outputRate` to convert.
    static std::unique_ptr<Resampler> Create(std::shared_ptr<const PcmSound> sound, std::uint32_t plays,
                                             int outputRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Writes the next output frames (the sound's channels, interleaved, in
    // units of a 16-bit sample) into `out`; answers how many, fewer than
    // `frames` only once the sound has ended.
    int Read(float* out, int frames);
    // Goes on from output frame `frame` (after a stall that skipped frames):
    // the filter starts afresh there.
    void Seek(std::uint64_t frame);

private:
    Resampler(std::shared_ptr<const PcmSound> sound, std::uint32_t plays, int outputRate, SRC_STATE* state);
    // Brings the next piece of the sound (across its repeats) into `input`.
    void FillInput();

    std::shared_ptr<const PcmSound> sound;
    std::uint64_t totalFrames; // of input, over all plays; 0: without end
    double ratio;
    SRC_STATE* state;
    std::vector<float> input; // frames from `inputUsed` on are still to convert
    std::size_t inputFrames = 0;
    std::size_t inputUsed = 0;
    std::uint64_t fed = 0; // input frames brought into `input` so far
    std::uint64_t produced = 0;
    bool ended = false;
};

} // namespace platform::sound
