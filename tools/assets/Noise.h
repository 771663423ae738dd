// Value noise from an integer hash: the same numbers on every machine.
#pragma once

#include <cmath>
#include <cstdint>

// Conversion to unsigned and the multiplications wrap modulo 2^32, so negative coordinates are
// valid input.
inline float Hash01(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // The low 24 bits fit a float exactly, and dividing by 2^24 - 1 gives 0 to 1 with both ends
    // included.
    return static_cast<float>(h & 0xFFFFFF) / 16777215.0f;
}

inline float ValueNoise(float x, float y, uint32_t seed)
{
    // A plain cast would round towards zero; floor puts x = -0.25 in cell -1 with tx = 0.75.
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx);
    const int32_t iy = static_cast<int32_t>(fy);
    float tx = x - fx;
    float ty = y - fy;
    // The easing is flat at 0 and 1, so cell borders show no crease.
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    const float a = Hash01(ix, iy, seed);
    const float b = Hash01(ix + 1, iy, seed);
    const float c = Hash01(ix, iy + 1, seed);
    const float d = Hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Several octaves of value noise, 0..1.
inline float Fbm(float x, float y, int octaves, uint32_t seed)
{
    float sum = 0.0f;
    float amplitude = 0.5f;
    float total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * ValueNoise(x, y, seed + i);
        total += amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    // Dividing by the weights used restores the range: three octaves weigh 0.875. At least one
    // octave is needed.
    return sum / total;
}
