// How loud the voice is at each frequency. The analyser shapes the newest
// captured block with a Hann window so that a tone stays in its own bin,
// transforms it, and turns each bin into a distance in level from a sine at
// full scale: smaller numbers are louder, and a bin that loud reads 0.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/Fft.h"

class Spectrum {
public:
    Spectrum();
    ~Spectrum();
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    // Sets up for blocks of n samples, n a power of two; false when the
    // transform cannot take n or memory runs out.
    bool Init(int n);
    // Reads the first n of `samples` into `levels`. Silence, or a bin quieter
    // than `floor`, reads `floor`, so callers never meet an infinite level.
    // Returns true: there is nothing in a block that can fail.
    bool Analyse(const std::int16_t* samples, float floor);

    std::int32_t pointCount;
    Fft fft;
    std::unique_ptr<float[]> levels;  // one per frequency, the lowest n / 2
    std::unique_ptr<float[]> window;  // the weight of each of the n samples
    std::unique_ptr<float[]> work;    // the transform's real and imaginary parts, side by side
};
