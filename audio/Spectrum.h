// How loud the voice is in each frequency band: the latest captured block
// through a Hann window and the FFT, every bin told as how far it lies below
// a full-scale sine (0 level with it, larger numbers quieter).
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
    // Fills `levels` from the first n of `samples`; a bin with nothing in
    // it, or further down than `floor`, reads `floor`. Always true.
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
