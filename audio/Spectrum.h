// The voice's spectrum: a Hann-windowed FFT of the latest captured block,
// each bin expressed as its attenuation below a full-scale reference.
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

    // Prepares an analyser of n points (a power of two).
    bool Init(int n);
    // Fills `levels` from the first n of `samples`: 0 as loud as the
    // reference, larger quieter, `floor` for silence. Always true.
    bool Analyse(const std::int16_t* samples, float floor);

    std::int32_t pointCount;
    Fft fft;
    // n/2 bins.
    std::unique_ptr<float[]> levels;
    // n factors.
    std::unique_ptr<float[]> window;
    // 2n floats, interleaved complex.
    std::unique_ptr<float[]> work;
};
