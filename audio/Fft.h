// The complex discrete Fourier transform of the voice analysis, in single
// precision: interleaved data (element 2j the real part of point j, 2j + 1
// its imaginary part), the forward direction unscaled, the inverse scaled by
// 1/n so that it undoes the forward one.
#pragma once

#include <cstdint>

// The butterfly passes run on 32-byte vectors where the processor has them
// (AVX, asked at run time) or holds them in register pairs (arm64), else on
// 16-byte ones; both give the same bits.
namespace fftpath {
bool WideAvailable();
// The wide path where available, or the 16-byte one everywhere (tests).
void UseWide(bool wide);
} // namespace fftpath

class Fft {
public:
    Fft();
    virtual ~Fft();
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    // Prepares the transform of n complex points (n a power of two). Only
    // the complex mode exists; false for anything else, with no tables.
    bool Init(int n, bool complexMode, bool forward);
    // Transforms 2n floats in place; does nothing before a successful Init.
    void Transform(float* data);

private:
    void FreeTables();
    bool TablesReady() const;
    void BuildTables();
    void ForwardPasses(float* data) const;
    float* WorkAreaFor(const float* data) const;

    // Entries 0 and 1 hold the point count and the twiddle count the tables
    // were built for (0 until then); the rest is the bit reversal of the
    // half-width indices, from which every full index's reversal is made.
    std::int32_t* bitReverseWork;
    // Per butterfly pass, per pair of neighbouring butterflies, the twiddle
    // factors laid out as the vector multiply reads them.
    float* twiddles;
    std::int32_t pointCount;
    std::int32_t forward;
    // The transform runs through here (2n floats, from a place chosen for
    // the data being transformed) between its first and last pass.
    float* work;
};
