// Reading RIFF WAVE files of integer PCM: the voice file that stands in for
// the microphone and the segments the loader reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::sound {

struct PcmFormat {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;

    std::uint32_t FrameBytes() const { return static_cast<std::uint32_t>(channels * bitsPerSample / 8); }
};

struct PcmSound {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    // Interleaved samples, widened to 16 bits (8-bit ones are unsigned in the
    // file and centred here).
    std::vector<std::int16_t> samples;

    std::size_t FrameCount() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// Reads up to the first byte of the samples. False with `error` set when it
// is not a PCM WAVE file of 8 or 16 bits, 1 or 2 channels and a rate from
// 1 Hz to 1 MHz. The format chunk may be the 16-byte form or carry the
// extension size (18 bytes or more); chunks other than the format and the
// data are skipped. `dataBytes` is the declared size of the samples, cut to
// what the file holds (a recording that was not finished keeps what it has).
bool ReadPcmWavHeader(std::FILE* file, PcmFormat* format, std::uint32_t* dataBytes, std::string* error);

// Reads at most `maxFrames` frames of the samples after the header, widened
// to 16 bits, into `out`; `dataBytes` counts down what is left. Answers the
// frames read: 0 at the end.
std::size_t ReadPcmFrames(std::FILE* file, const PcmFormat& format, std::uint32_t* dataBytes, std::int16_t* out,
                          std::size_t maxFrames);

// Reads the whole file: the header, then what the file holds of the samples.
bool ReadPcmWav(std::FILE* file, PcmSound* sound, std::string* error);

} // namespace platform::sound
