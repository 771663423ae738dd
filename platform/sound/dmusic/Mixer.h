// The mixer: the sounds playing, each from the output frame it started at,
// brought to the output rate, summed under one gain. Output frames are
// numbered from the performance's start and asked for in order; rendering
// is deterministic.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/WavFile.h"
#include "platform/sound/dmusic/Resampler.h"

namespace platform::sound {

constexpr int kOutputRate = 48000;
constexpr int kOutputChannels = 2;

class Mixer {
public:
    // `plays` is how many times the sound is heard; 0: without end. A
    // primary sound replaces the primary one playing. A sound at a rate too
    // far from the output's to convert is not heard.
    void Play(std::shared_ptr<const PcmSound> sound, std::uint64_t owner, std::uint64_t startFrame,
              std::uint32_t plays, bool primary);
    void Stop(std::uint64_t owner);
    void StopAll();
    void SetGain(double amplitudeGain) { gain = amplitudeGain; }

    // Writes `frames` stereo frames from `firstFrame` on.
    void Render(std::uint64_t firstFrame, int frames, std::int16_t* out);

private:
    struct Voice {
        std::shared_ptr<const PcmSound> sound;
        std::uint64_t owner;
        std::uint64_t startFrame;
        std::uint32_t plays;
        bool primary;
        std::unique_ptr<Resampler> resampler; // null: the sound is at the output rate
    };

    // Adds what the voice plays of frames [firstFrame, firstFrame + frames)
    // to `sum`; false once the voice has ended.
    bool Mix(Voice& voice, std::uint64_t firstFrame, int frames);
    // The voice's own output frames from `frame` on, into `converted`.
    int Produce(Voice& voice, std::uint64_t frame, int frames);

    std::vector<Voice> voices;
    double gain = 1.0;
    std::vector<double> sum;       // stereo, one block
    std::vector<float> converted;  // the voice's channels, one block
};

} // namespace platform::sound
