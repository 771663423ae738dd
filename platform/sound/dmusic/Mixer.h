// The mixer: the sounds playing, each from the output frame it started at,
// resampled to the output rate, summed under one gain. Output frames are
// numbered from the performance's start; rendering is deterministic.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/WavFile.h"

namespace platform::sound {

constexpr int kOutputRate = 48000;
constexpr int kOutputChannels = 2;

class Mixer {
public:
    // `plays` is how many times the sound is heard; 0: without end. A
    // primary sound replaces the primary one playing.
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
    };

    // Adds the voice's frame `frame` to `left` and `right`; false once the
    // voice has ended.
    static bool Mix(const Voice& voice, std::uint64_t frame, std::int64_t* left, std::int64_t* right);

    std::vector<Voice> voices;
    double gain = 1.0;
};

} // namespace platform::sound
