// Texturing four pixels at a time from one level: the coordinates, their
// addressing and the bilinear filter in lanes, with the texels fetched one
// by one. Each step is the scalar SampleLevel's, so the texels agree.
#pragma once

#include <cstdint>

#include "platform/render/lanes.h"
#include "platform/render/texture.h"

namespace platform::render {

using lanes::F32x4;
using lanes::I32x4;
using lanes::U16x8;
using lanes::U8x16;

// FloorToInt lane by lane: the clamp lets NaN through, as std::clamp does.
QUORIN_HOT I32x4 FloorToInt4(F32x4 v)
{
    v = lanes::Min(lanes::Splat(1.0e9f), lanes::Max(lanes::Splat(-1.0e9f), v));
    I32x4 i = lanes::Truncate(v);
    return i + (lanes::ToFloat(i) > v);
}

// One level for each of four pixels, with what SampleLevel derives from a
// level on every call worked out once.
struct LevelSampler4 {
    F32x4 scaleU, scaleV; // the size in fixed-point texels
    I32x4 lastU, lastV;   // size - 1: the wrap mask or the clamp limit
    const std::uint8_t* base[4];
    int pitch[4];
};

// The four-pixel path wraps by masking: a wrapped size must be a power of two.
QUORIN_HOT bool MasksWrap(const LevelSampler4& out, Addressing addressU, Addressing addressV)
{
    auto powersOfTwo = [](I32x4 last) { return lanes::LaneBits((last & (last + 1)) != 0) == 0; };
    return (addressU == Addressing::Clamp || powersOfTwo(out.lastU)) &&
           (addressV == Addressing::Clamp || powersOfTwo(out.lastV));
}

// The same level for all four pixels, in lane 0 of `base` and `pitch`;
// false when it cannot be sampled in lanes.
inline bool PrepareLevel4(const TextureLevel& level, Addressing addressU, Addressing addressV, LevelSampler4& out)
{
    out.scaleU = lanes::Splat(static_cast<float>(level.width * kTexelFractionScale));
    out.scaleV = lanes::Splat(static_cast<float>(level.height * kTexelFractionScale));
    out.lastU = lanes::Splat(level.width - 1);
    out.lastV = lanes::Splat(level.height - 1);
    out.base[0] = reinterpret_cast<const std::uint8_t*>(level.texels);
    out.pitch[0] = level.pitch;
    auto powerOfTwo = [](int n) { return (n & (n - 1)) == 0; };
    return (addressU == Addressing::Clamp || powerOfTwo(level.width)) &&
           (addressV == Addressing::Clamp || powerOfTwo(level.height));
}

// Level index[i] of the chain for pixel i; false when they cannot be sampled in lanes.
QUORIN_HOT bool GatherLevels4(const TextureView& chain, I32x4 index, Addressing addressU, Addressing addressV,
                              LevelSampler4& out)
{
    std::int32_t width[4], height[4];
    for (int i = 0; i < 4; ++i) {
        const TextureLevel& level = chain.levels[index[i]];
        width[i] = level.width;
        height[i] = level.height;
        out.base[i] = reinterpret_cast<const std::uint8_t*>(level.texels);
        out.pitch[i] = level.pitch;
    }
    // Built in registers: four stores read back as one vector would wait.
    I32x4 widths = {width[0], width[1], width[2], width[3]};
    I32x4 heights = {height[0], height[1], height[2], height[3]};
    out.scaleU = lanes::ToFloat(widths << kTexelFractionBits);
    out.scaleV = lanes::ToFloat(heights << kTexelFractionBits);
    out.lastU = widths - 1;
    out.lastV = heights - 1;
    return MasksWrap(out, addressU, addressV);
}

QUORIN_HOT I32x4 AddressTexel4(I32x4 i, I32x4 last, bool clamp)
{
    if (!clamp)
        return i & last;
    i = ~(i < 0) & i;
    return lanes::Select(i > last, last, i);
}

// (a (256 - w) + b w + 128) / 256 in 16-bit lanes, as Bilinear and LerpTexel compute it.
QUORIN_HOT U16x8 LerpLanes(U16x8 a, U16x8 b, U16x8 w)
{
    U16x8 iw = lanes::Splat16(kTexelFractionScale) - w;
    return (a * iw + b * w + lanes::Splat16(kTexelFractionScale / 2)) >> kTexelFractionBits;
}

// Four pixels' weights (0..256 in 32-bit lanes) spread over the 16-bit
// channels of pixels 0 and 1 (`high` false) or 2 and 3.
QUORIN_HOT U16x8 SpreadWeights(I32x4 w, bool high)
{
    // Each weight in both halves of its lane, then each lane twice: whole
    // 32-bit lanes move in one step where 16-bit ones would move one by one.
    I32x4 pairs = w | (w << 16);
    return lanes::As<U16x8>(high ? __builtin_shufflevector(pairs, pairs, 2, 2, 3, 3)
                                 : __builtin_shufflevector(pairs, pairs, 0, 0, 1, 1));
}

// Texels a and b of four pixels blended with per-pixel weights w on b.
QUORIN_HOT I32x4 LerpTexels4(I32x4 a, I32x4 b, I32x4 w)
{
    U8x16 a8 = lanes::As<U8x16>(a), b8 = lanes::As<U8x16>(b);
    U16x8 low = LerpLanes(lanes::WidenLow(a8), lanes::WidenLow(b8), SpreadWeights(w, false));
    U16x8 high = LerpLanes(lanes::WidenHigh(a8), lanes::WidenHigh(b8), SpreadWeights(w, true));
    return lanes::As<I32x4>(lanes::Narrow(low, high));
}

// Bilinear for four pixels: across s on both rows, then across t.
QUORIN_HOT I32x4 Bilinear4(I32x4 t00, I32x4 t01, I32x4 t10, I32x4 t11, I32x4 fs, I32x4 ft)
{
    U16x8 out[2];
    for (int half = 0; half < 2; ++half) {
        auto widen = [&](I32x4 t) {
            U8x16 bytes = lanes::As<U8x16>(t);
            return half ? lanes::WidenHigh(bytes) : lanes::WidenLow(bytes);
        };
        U16x8 ws = SpreadWeights(fs, half), wt = SpreadWeights(ft, half);
        U16x8 top = LerpLanes(widen(t00), widen(t01), ws);
        U16x8 bottom = LerpLanes(widen(t10), widen(t11), ws);
        out[half] = LerpLanes(top, bottom, wt);
    }
    return lanes::As<I32x4>(lanes::Narrow(out[0], out[1]));
}

// SampleLevel for the pixels whose bits are set in `drawn` (the others read
// as 0: fetching what is not drawn only crowds the cache); with `kOneLevel`
// all read the level in lane 0.
template <bool kOneLevel>
QUORIN_HOT I32x4 SampleLevel4(const LevelSampler4& level, bool clampU, bool clampV, F32x4 u, F32x4 v, int drawn)
{
    const F32x4 centre = lanes::Splat(static_cast<float>(kTexelFractionScale / 2));
    const F32x4 round = lanes::Splat(0.5f);
    I32x4 s = FloorToInt4(u * level.scaleU - centre + round);
    I32x4 t = FloorToInt4(v * level.scaleV - centre + round);
    I32x4 fs = s & (kTexelFractionScale - 1), ft = t & (kTexelFractionScale - 1);
    s >>= kTexelFractionBits;
    t >>= kTexelFractionBits;
    I32x4 x0 = AddressTexel4(s, level.lastU, clampU);
    I32x4 y0 = AddressTexel4(t, level.lastV, clampV);
    // The texels go into registers one by one: four stores read back as
    // one vector would wait for all of them to reach the cache.
    std::int32_t t00[4] = {}, t01[4] = {}, t10[4] = {}, t11[4] = {};
    auto gather = [](const std::int32_t* t) { return I32x4{t[0], t[1], t[2], t[3]}; };
    // All on texel centres, as a sprite at unit scale is: nothing to blend.
    if (lanes::LaneBits((fs | ft) != 0) == 0) {
        for (int m = drawn; m != 0; m &= m - 1) {
            int i = __builtin_ctz(static_cast<unsigned>(m));
            const std::uint8_t* base = level.base[kOneLevel ? 0 : i];
            t00[i] = reinterpret_cast<const std::int32_t*>(base + y0[i] * level.pitch[kOneLevel ? 0 : i])[x0[i]];
        }
        return gather(t00);
    }
    I32x4 x1 = AddressTexel4(s + 1, level.lastU, clampU);
    I32x4 y1 = AddressTexel4(t + 1, level.lastV, clampV);
    for (int m = drawn; m != 0; m &= m - 1) {
        int i = __builtin_ctz(static_cast<unsigned>(m));
        const std::uint8_t* base = level.base[kOneLevel ? 0 : i];
        int pitch = level.pitch[kOneLevel ? 0 : i];
        const auto* row0 = reinterpret_cast<const std::int32_t*>(base + y0[i] * pitch);
        const auto* row1 = reinterpret_cast<const std::int32_t*>(base + y1[i] * pitch);
        t00[i] = row0[x0[i]];
        t01[i] = row0[x1[i]];
        t10[i] = row1[x0[i]];
        t11[i] = row1[x1[i]];
    }
    return Bilinear4(gather(t00), gather(t01), gather(t10), gather(t11), fs, ft);
}

// FastLog2 lane by lane, for positive values.
QUORIN_HOT F32x4 FastLog2x4(F32x4 v)
{
    I32x4 bits = lanes::As<I32x4>(v);
    F32x4 exponent = lanes::ToFloat(lanes::As<I32x4>(lanes::As<lanes::U32x4>(bits) >> 23) - 127);
    F32x4 mantissa = lanes::As<F32x4>((bits & 0x007FFFFF) | 0x3F800000);
    return exponent + (mantissa - 1.0f);
}

// SampleTexture with mipmapping for four pixels whose footprints reach
// beyond level 0 where `minified` is set. Returns false, sampling nothing,
// when the levels needed cannot be sampled in lanes.
QUORIN_HOT bool SampleMipmapped4(const TextureView& chain, Addressing addressU, Addressing addressV, F32x4 u, F32x4 v,
                                 F32x4 footprint, I32x4 minified, int drawn, I32x4& texels)
{
    const I32x4 lastLevel = lanes::Splat(chain.levelCount - 1);
    F32x4 lod = 0.5f * FastLog2x4(footprint);
    I32x4 beyond = lod >= static_cast<float>(chain.levelCount - 1);
    I32x4 level = lanes::Truncate(lod);
    I32x4 weight = lanes::Truncate((lod - lanes::ToFloat(level)) * static_cast<float>(kTexelFractionScale));
    // Unminified lanes read level 0 and lanes beyond the chain its last level, alone.
    level = lanes::Select(minified, lanes::Select(beyond, lastLevel, level), I32x4{});
    weight = ~beyond & (minified & weight);
    I32x4 blends = weight > 0;
    bool clampU = addressU == Addressing::Clamp, clampV = addressV == Addressing::Clamp;
    LevelSampler4 fine, coarse;
    if (!GatherLevels4(chain, level, addressU, addressV, fine))
        return false;
    if (lanes::LaneBits(blends) == 0) {
        texels = SampleLevel4<false>(fine, clampU, clampV, u, v, drawn);
        return true;
    }
    I32x4 next = level - blends; // blends is -1 where set
    if (!GatherLevels4(chain, next, addressU, addressV, coarse))
        return false;
    texels = LerpTexels4(SampleLevel4<false>(fine, clampU, clampV, u, v, drawn),
                         SampleLevel4<false>(coarse, clampU, clampV, u, v, drawn), weight);
    return true;
}

} // namespace platform::render
