// Texturing four pixels at a time from one level: the coordinates, their
// addressing and the bilinear filter in SSE2 lanes, with the texels fetched
// one by one. Each step is the scalar SampleLevel's, so the texels agree.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstdint>

#include "platform/render/texture.h"

namespace platform::render {

QUORIN_HOT __m128i SelectLanes(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// FloorToInt lane by lane: the clamp lets NaN through, as std::clamp does.
QUORIN_HOT __m128i FloorToInt4(__m128 v) {
    v = _mm_min_ps(_mm_set1_ps(1.0e9f), _mm_max_ps(_mm_set1_ps(-1.0e9f), v));
    __m128i i = _mm_cvttps_epi32(v);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), v)));
}

// One level for each of four pixels, with what SampleLevel derives from a
// level on every call worked out once.
struct LevelSampler4 {
    __m128 scaleU, scaleV;  // the size in fixed-point texels
    __m128i lastU, lastV;   // size - 1: the wrap mask or the clamp limit
    const std::uint8_t* base[4];
    int pitch[4];
};

// The four-pixel path wraps by masking: a wrapped size must be a power of two.
QUORIN_HOT bool MasksWrap(const LevelSampler4& out, Addressing addressU, Addressing addressV) {
    auto powersOfTwo = [](__m128i last) {
        __m128i overlap = _mm_and_si128(last, _mm_add_epi32(last, _mm_set1_epi32(1)));
        return _mm_movemask_epi8(_mm_cmpeq_epi32(overlap, _mm_setzero_si128())) == 0xFFFF;
    };
    return (addressU == Addressing::Clamp || powersOfTwo(out.lastU)) &&
           (addressV == Addressing::Clamp || powersOfTwo(out.lastV));
}

// The same level for all four pixels, in lane 0 of `base` and `pitch`;
// false when it cannot be sampled in lanes.
inline bool PrepareLevel4(const TextureLevel& level, Addressing addressU, Addressing addressV, LevelSampler4& out) {
    out.scaleU = _mm_set1_ps(static_cast<float>(level.width * kTexelFractionScale));
    out.scaleV = _mm_set1_ps(static_cast<float>(level.height * kTexelFractionScale));
    out.lastU = _mm_set1_epi32(level.width - 1);
    out.lastV = _mm_set1_epi32(level.height - 1);
    out.base[0] = reinterpret_cast<const std::uint8_t*>(level.texels);
    out.pitch[0] = level.pitch;
    auto powerOfTwo = [](int n) { return (n & (n - 1)) == 0; };
    return (addressU == Addressing::Clamp || powerOfTwo(level.width)) &&
           (addressV == Addressing::Clamp || powerOfTwo(level.height));
}

// Level index[i] of the chain for pixel i; false when they cannot be sampled in lanes.
QUORIN_HOT bool GatherLevels4(const TextureView& chain, __m128i index, Addressing addressU, Addressing addressV,
                              LevelSampler4& out) {
    alignas(16) std::int32_t levels[4];
    std::int32_t width[4], height[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(levels), index);
    for (int i = 0; i < 4; ++i) {
        const TextureLevel& level = chain.levels[levels[i]];
        width[i] = level.width;
        height[i] = level.height;
        out.base[i] = reinterpret_cast<const std::uint8_t*>(level.texels);
        out.pitch[i] = level.pitch;
    }
    // Built in registers: four stores read back as one vector would wait.
    __m128i widths = _mm_setr_epi32(width[0], width[1], width[2], width[3]);
    __m128i heights = _mm_setr_epi32(height[0], height[1], height[2], height[3]);
    out.scaleU = _mm_cvtepi32_ps(_mm_slli_epi32(widths, kTexelFractionBits));
    out.scaleV = _mm_cvtepi32_ps(_mm_slli_epi32(heights, kTexelFractionBits));
    out.lastU = _mm_sub_epi32(widths, _mm_set1_epi32(1));
    out.lastV = _mm_sub_epi32(heights, _mm_set1_epi32(1));
    return MasksWrap(out, addressU, addressV);
}

QUORIN_HOT __m128i AddressTexel4(__m128i i, __m128i last, bool clamp) {
    if (!clamp) return _mm_and_si128(i, last);
    i = _mm_andnot_si128(_mm_cmplt_epi32(i, _mm_setzero_si128()), i);
    return SelectLanes(_mm_cmpgt_epi32(i, last), last, i);
}

// (a (256 - w) + b w + 128) / 256 in 16-bit lanes, as Bilinear and LerpTexel compute it.
QUORIN_HOT __m128i LerpLanes(__m128i a, __m128i b, __m128i w) {
    __m128i iw = _mm_sub_epi16(_mm_set1_epi16(kTexelFractionScale), w);
    __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, iw), _mm_mullo_epi16(b, w)),
                                _mm_set1_epi16(kTexelFractionScale / 2));
    return _mm_srli_epi16(sum, kTexelFractionBits);
}

// Four pixels' weights (0..256 in 32-bit lanes) spread over the 16-bit
// channels of pixels 0 and 1 (`high` false) or 2 and 3.
QUORIN_HOT __m128i SpreadWeights(__m128i w, bool high) {
    __m128i w16 = _mm_packs_epi32(w, w);
    __m128i pairs = _mm_unpacklo_epi16(w16, w16);
    return high ? _mm_unpackhi_epi32(pairs, pairs) : _mm_unpacklo_epi32(pairs, pairs);
}

// Texels a and b of four pixels blended with per-pixel weights w on b.
QUORIN_HOT __m128i LerpTexels4(__m128i a, __m128i b, __m128i w) {
    const __m128i zero = _mm_setzero_si128();
    __m128i low = LerpLanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), SpreadWeights(w, false));
    __m128i high = LerpLanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), SpreadWeights(w, true));
    return _mm_packus_epi16(low, high);
}

// Bilinear for four pixels: across s on both rows, then across t.
QUORIN_HOT __m128i Bilinear4(__m128i t00, __m128i t01, __m128i t10, __m128i t11, __m128i fs, __m128i ft) {
    const __m128i zero = _mm_setzero_si128();
    __m128i out[2];
    for (int half = 0; half < 2; ++half) {
        auto widen = [&](__m128i t) { return half ? _mm_unpackhi_epi8(t, zero) : _mm_unpacklo_epi8(t, zero); };
        __m128i ws = SpreadWeights(fs, half), wt = SpreadWeights(ft, half);
        __m128i top = LerpLanes(widen(t00), widen(t01), ws);
        __m128i bottom = LerpLanes(widen(t10), widen(t11), ws);
        out[half] = LerpLanes(top, bottom, wt);
    }
    return _mm_packus_epi16(out[0], out[1]);
}

// SampleLevel for the pixels whose bits are set in `lanes` (the others read
// as 0: fetching what is not drawn only crowds the cache); with `kOneLevel`
// all read the level in lane 0.
template <bool kOneLevel>
QUORIN_HOT __m128i SampleLevel4(const LevelSampler4& level, bool clampU, bool clampV, __m128 u, __m128 v, int lanes) {
    const __m128 centre = _mm_set1_ps(static_cast<float>(kTexelFractionScale / 2));
    const __m128 round = _mm_set1_ps(0.5f);
    const __m128i fraction = _mm_set1_epi32(kTexelFractionScale - 1);
    const __m128i one = _mm_set1_epi32(1);
    __m128i s = FloorToInt4(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(u, level.scaleU), centre), round));
    __m128i t = FloorToInt4(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(v, level.scaleV), centre), round));
    __m128i fs = _mm_and_si128(s, fraction), ft = _mm_and_si128(t, fraction);
    s = _mm_srai_epi32(s, kTexelFractionBits);
    t = _mm_srai_epi32(t, kTexelFractionBits);
    alignas(16) std::int32_t x0[4], x1[4], y0[4], y1[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(x0), AddressTexel4(s, level.lastU, clampU));
    _mm_store_si128(reinterpret_cast<__m128i*>(y0), AddressTexel4(t, level.lastV, clampV));
    // The texels go into registers one by one: four stores read back as
    // one vector would wait for all of them to reach the cache.
    std::int32_t t00[4] = {}, t01[4] = {}, t10[4] = {}, t11[4] = {};
    auto gather = [](const std::int32_t* t) { return _mm_setr_epi32(t[0], t[1], t[2], t[3]); };
    // All on texel centres, as a sprite at unit scale is: nothing to blend.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(fs, ft), _mm_setzero_si128())) == 0xFFFF) {
        for (int m = lanes; m != 0; m &= m - 1) {
            int i = __builtin_ctz(static_cast<unsigned>(m));
            const std::uint8_t* base = level.base[kOneLevel ? 0 : i];
            t00[i] = reinterpret_cast<const std::int32_t*>(base + y0[i] * level.pitch[kOneLevel ? 0 : i])[x0[i]];
        }
        return gather(t00);
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(x1), AddressTexel4(_mm_add_epi32(s, one), level.lastU, clampU));
    _mm_store_si128(reinterpret_cast<__m128i*>(y1), AddressTexel4(_mm_add_epi32(t, one), level.lastV, clampV));
    for (int m = lanes; m != 0; m &= m - 1) {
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
QUORIN_HOT __m128 FastLog2x4(__m128 v) {
    __m128i bits = _mm_castps_si128(v);
    __m128 exponent = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127)));
    __m128 mantissa = _mm_castsi128_ps(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F800000)));
    return _mm_add_ps(exponent, _mm_sub_ps(mantissa, _mm_set1_ps(1.0f)));
}

// SampleTexture with mipmapping for four pixels whose footprints reach
// beyond level 0 where `minified` is set. Returns false, sampling nothing,
// when the levels needed cannot be sampled in lanes.
QUORIN_HOT bool SampleMipmapped4(const TextureView& chain, Addressing addressU, Addressing addressV, __m128 u,
                                 __m128 v, __m128 footprint, __m128i minified, int lanes, __m128i& texels) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lastLevel = _mm_set1_epi32(chain.levelCount - 1);
    __m128 lod = _mm_mul_ps(_mm_set1_ps(0.5f), FastLog2x4(footprint));
    __m128i beyond = _mm_castps_si128(_mm_cmpge_ps(lod, _mm_set1_ps(static_cast<float>(chain.levelCount - 1))));
    __m128i level = _mm_cvttps_epi32(lod);
    __m128i weight = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(lod, _mm_cvtepi32_ps(level)),
                                                 _mm_set1_ps(static_cast<float>(kTexelFractionScale))));
    // Unminified lanes read level 0 and lanes beyond the chain its last level, alone.
    level = SelectLanes(minified, SelectLanes(beyond, lastLevel, level), zero);
    weight = _mm_andnot_si128(beyond, _mm_and_si128(minified, weight));
    __m128i blends = _mm_cmpgt_epi32(weight, zero);
    bool clampU = addressU == Addressing::Clamp, clampV = addressV == Addressing::Clamp;
    LevelSampler4 fine, coarse;
    if (!GatherLevels4(chain, level, addressU, addressV, fine)) return false;
    if (_mm_movemask_epi8(blends) == 0) {
        texels = SampleLevel4<false>(fine, clampU, clampV, u, v, lanes);
        return true;
    }
    __m128i next = _mm_sub_epi32(level, blends);  // blends is -1 where set
    if (!GatherLevels4(chain, next, addressU, addressV, coarse)) return false;
    texels = LerpTexels4(SampleLevel4<false>(fine, clampU, clampV, u, v, lanes),
                         SampleLevel4<false>(coarse, clampU, clampV, u, v, lanes), weight);
    return true;
}

} // namespace platform::render

#endif
