/*
 * Turns a block of samples into levels for the lower half of the spectrum. Init sizes the buffers
 * and fills the window once; Analyse reuses them for each block and may be called only after Init
 * has returned true.
 */
#include "audio/Spectrum.h"

#include <cmath>
#include <new>

namespace {

// The reference magnitude: a full-scale sine's amplitude (32767 / sqrt 2)
// over half the points, which is what the window leaves of it.
float ReferenceMagnitude(int n)
{
    return static_cast<float>(n / 2) * 23170.475f;
}

} // namespace

Spectrum::Spectrum() : pointCount(0) {}

Spectrum::~Spectrum() = default;

bool Spectrum::Init(int n)
{
    if (n < 2 || !fft.Init(n, true, true))
        return false;
    pointCount = n;
    levels.reset(new (std::nothrow) float[n / 2]());
    window.reset(new (std::nothrow) float[n]);
    work.reset(new (std::nothrow) float[2 * n]());
    if (!levels || !window || !work)
        return false;
    // Dividing by n rather than n - 1 makes the window periodic: 0 at i = 0, about 1 at n / 2.
    for (int i = 0; i < n; ++i)
        window[i] = 0.5f - 0.5f * std::cos(6.28318f * static_cast<float>(i) / static_cast<float>(n));
    return true;
}

bool Spectrum::Analyse(const std::int16_t* samples, float floor)
{
    const int n = pointCount;
    for (int i = 0; i < n; ++i) {
        work[2 * i] = window[i] * static_cast<float>(samples[i]);
        // The transform overwrites work in place, so the imaginary parts must be zeroed again for
        // each block.
        work[2 * i + 1] = 0.0f;
    }
    fft.Transform(work.get());
    const float reference = ReferenceMagnitude(n);
    for (int k = 0; k < n / 2; ++k) {
        const float re = work[2 * k];
        const float im = work[2 * k + 1];
        const float v = std::sqrt(re * re + im * im) / reference;
        if (v == 0.0f) {
            levels[k] = floor;
            continue;
        }
        // A tenth of the reference gives -40, stored as 40; a bin above the reference is stored as
        // a negative level.
        float decibels = 40.0f * std::log10(v);
        if (decibels < -floor)
            decibels = -floor;
        levels[k] = -decibels;
    }
    return true;
}
