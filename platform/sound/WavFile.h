// Reading RIFF WAVE files of integer PCM: the voice file that stands in for
// the microphone and the segments the loader reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::sound {

struct PcmSound {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    // Interleaved samples, widened to 16 bits (8-bit ones are unsigned in the
    // file and centred here).
    std::vector<std::int16_t> samples;

    std::size_t FrameCount() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// Reads the whole file. False with `error` set when it is not a PCM WAVE
// file of 8 or 16 bits, 1 or 2 channels and a rate from 1 Hz to 1 MHz. The
// format chunk may be the 16-byte form or carry the extension size (18 bytes
// or more); chunks other than the format and the data are skipped.
bool ReadPcmWav(std::FILE* file, PcmSound* sound, std::string* error);

} // namespace platform::sound
