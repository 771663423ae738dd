// Texturing: bilinear filtering of A8R8G8B8 levels, with the level chosen
// from the screen-space footprint when mipmapping, and wrap or clamp
// addressing. Inline because it runs once per textured pixel.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/render/Pipeline.h"
#include "platform/render/lanes.h"

namespace platform::render {

// Texture coordinates become fixed point with this many fraction bits before
// filtering, so a coordinate within rounding of a texel centre reads that
// texel alone.
constexpr int kTexelFractionBits = 8;
constexpr int kTexelFractionScale = 1 << kTexelFractionBits;

QUORIN_HOT int FloorToInt(float v)
{
    // Conversion truncates toward zero; stay inside int range first.
    v = std::clamp(v, -1.0e9f, 1.0e9f);
    int i = static_cast<int>(v);
    return i > v ? i - 1 : i;
}

QUORIN_HOT int AddressTexel(int i, int size, Addressing mode)
{
    if (mode == Addressing::Clamp)
        return std::clamp(i, 0, size - 1);
    if ((size & (size - 1)) == 0)
        return i & (size - 1);
    int r = i % size;
    return r < 0 ? r + size : r;
}

// Blends two texels with weight w (0..256) on the second, two channels at a time.
QUORIN_HOT std::uint32_t LerpTexel(std::uint32_t a, std::uint32_t b, std::uint32_t w)
{
    std::uint32_t iw = kTexelFractionScale - w;
    std::uint32_t rb = ((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8;
    std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u) >> 8;
    return (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
}

// Across s on both rows, then across t; in lanes, where there are vector
// registers, the same sums with the four channels of both rows in one.
QUORIN_HOT std::uint32_t Bilinear(std::uint32_t t00, std::uint32_t t01, std::uint32_t t10, std::uint32_t t11,
                                  std::uint32_t fs, std::uint32_t ft)
{
    if constexpr (!lanes::kInRegisters)
        return LerpTexel(LerpTexel(t00, t01, fs), LerpTexel(t10, t11, fs), ft);
    using lanes::U16x8;
    auto widen = [](std::uint32_t top, std::uint32_t bottom) {
        return lanes::WidenLow(lanes::As<lanes::U8x16>(lanes::U32x4{top, bottom, 0, 0}));
    };
    auto lerp = [](U16x8 a, U16x8 b, std::uint32_t w) {
        return (a * lanes::Splat16(static_cast<std::uint16_t>(kTexelFractionScale - w)) +
                b * lanes::Splat16(static_cast<std::uint16_t>(w)) + lanes::Splat16(kTexelFractionScale / 2)) >>
               kTexelFractionBits;
    };
    U16x8 rows = lerp(widen(t00, t10), widen(t01, t11), fs);
    U16x8 bottom = __builtin_shufflevector(rows, rows, 4, 5, 6, 7, 4, 5, 6, 7);
    U16x8 out = lerp(rows, bottom, ft);
    return lanes::As<lanes::U32x4>(lanes::Narrow(out, out))[0];
}

QUORIN_HOT std::uint32_t SampleLevel(const TextureLevel& level, float u, float v, Addressing addressU,
                                     Addressing addressV)
{
    int s = FloorToInt(u * static_cast<float>(level.width * kTexelFractionScale) -
                       static_cast<float>(kTexelFractionScale / 2) + 0.5f);
    int t = FloorToInt(v * static_cast<float>(level.height * kTexelFractionScale) -
                       static_cast<float>(kTexelFractionScale / 2) + 0.5f);
    std::uint32_t fs = static_cast<std::uint32_t>(s & (kTexelFractionScale - 1));
    std::uint32_t ft = static_cast<std::uint32_t>(t & (kTexelFractionScale - 1));
    s >>= kTexelFractionBits;
    t >>= kTexelFractionBits;
    const auto* base = reinterpret_cast<const std::uint8_t*>(level.texels);
    int x0 = AddressTexel(s, level.width, addressU);
    const auto* row0 =
        reinterpret_cast<const std::uint32_t*>(base + AddressTexel(t, level.height, addressV) * level.pitch);
    // On a texel centre, as a sprite at unit scale always is, there is nothing to blend.
    if ((fs | ft) == 0)
        return row0[x0];
    int x1 = AddressTexel(s + 1, level.width, addressU);
    const auto* row1 =
        reinterpret_cast<const std::uint32_t*>(base + AddressTexel(t + 1, level.height, addressV) * level.pitch);
    return Bilinear(row0[x0], row0[x1], row1[x0], row1[x1], fs, ft);
}

// log2 from the float's exponent and a linear mantissa: monotonic, within
// 0.09 of the true value, and the same on every machine.
QUORIN_HOT float FastLog2(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    float exponent = static_cast<float>(static_cast<int>(bits >> 23) - 127);
    std::uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float mantissa;
    std::memcpy(&mantissa, &mantissaBits, sizeof mantissa);
    return exponent + (mantissa - 1.0f);
}

// `footprint` is the larger squared length, in level-0 texels, of the
// texture coordinates' change over one pixel step in x or in y.
QUORIN_HOT std::uint32_t SampleTexture(const RasterState& state, float u, float v, float footprint)
{
    const TextureView& chain = *state.texture;
    if (!state.mipmapping || chain.levelCount == 1 || !(footprint > 1.0f)) {
        return SampleLevel(chain.levels[0], u, v, state.addressU, state.addressV);
    }
    float lod = 0.5f * FastLog2(footprint);
    float last = static_cast<float>(chain.levelCount - 1);
    if (lod >= last)
        return SampleLevel(chain.levels[chain.levelCount - 1], u, v, state.addressU, state.addressV);
    int level = static_cast<int>(lod);
    std::uint32_t weight = static_cast<std::uint32_t>((lod - static_cast<float>(level)) * kTexelFractionScale);
    std::uint32_t fine = SampleLevel(chain.levels[level], u, v, state.addressU, state.addressV);
    if (weight == 0)
        return fine;
    std::uint32_t coarse = SampleLevel(chain.levels[level + 1], u, v, state.addressU, state.addressV);
    return LerpTexel(fine, coarse, weight);
}

} // namespace platform::render
