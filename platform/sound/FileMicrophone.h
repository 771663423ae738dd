// The file microphone: a WAV file heard, on the clock in use, as if it were
// spoken into the microphone, from a start time and again at a repeat
// period, with silence between. Without a file it is a quiet room.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/CaptureSource.h"

namespace platform::sound {

constexpr int kCaptureRate = 160000;

// What a voice file may be: a rate a recorder makes, and no longer than a
// visitor speaks (the whole of it is kept at the capture rate).
constexpr int kMinVoiceRate = 8000;
constexpr int kMaxVoiceRate = 384000;
constexpr int kMaxVoiceSeconds = 180;

// Reads a voice file (8 or 16 bits, mono or stereo, a rate in the range
// above) as mono at the capture rate, streaming: what is kept is the result.
// False with `error` naming the file and the problem.
bool LoadVoiceFile(const std::string& path, std::vector<std::int16_t>* voice, std::string* error);
// For the command line: true when `path` is a voice file LoadVoiceFile
// reads. Only the header is read; the samples are read once, by the load.
bool CheckVoiceFile(const std::string& path, std::string* error);

class FileMicrophone : public CaptureSource {
public:
    // `origin` is the clock time from which `startSeconds` counts.
    FileMicrophone(std::vector<std::int16_t> voice, std::uint32_t origin, double startSeconds, double repeatSeconds);

    void Start(std::uint32_t now) override;
    void Stop() override;
    bool NextBlock(std::uint32_t now, std::int16_t* out, int count) override;
    bool NextBlockDue(std::uint32_t now, int count, std::uint32_t* due) override;

private:
    // Stream samples (at the capture rate) since the origin, at `now`.
    std::uint64_t SamplesAt(std::uint32_t now);
    std::int16_t SampleAt(std::uint64_t index) const;

    std::vector<std::int16_t> voice;
    std::uint64_t startSample;
    std::uint64_t repeatSamples; // 0: the voice is heard once
    std::uint32_t lastNow;
    std::uint64_t elapsedSamples = 0;
    std::uint64_t nextSample = 0; // first sample of the next block
    bool running = false;
};

} // namespace platform::sound
