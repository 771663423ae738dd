// Shading four pixels at a time with SSE2. Every float operation is the one
// the scalar shader does, in the same order, so each pixel gets the same
// bits: IEEE single precision is exact per operation, and the conversions
// truncate as the scalar casts do. Lanes past the span's end and lanes that
// fail the depth test are masked; texels are fetched one lane at a time.
#include "platform/render/shade.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include "platform/render/texture_sse2.h"

#include <algorithm>

namespace platform::render {

namespace {

QUORIN_HOT __m128 Splat(float v) { return _mm_set1_ps(v); }

// a + b * x, as the scalar `a + b * x`.
QUORIN_HOT __m128 PlaneAt(float a, float b, __m128 x) { return _mm_add_ps(Splat(a), _mm_mul_ps(Splat(b), x)); }

// std::clamp(v, lo, hi) lane by lane, NaN passing through as it does there.
QUORIN_HOT __m128 Clamp(__m128 v, float lo, float hi) { return _mm_min_ps(Splat(hi), _mm_max_ps(Splat(lo), v)); }

QUORIN_HOT __m128i QuantizeDepth4(__m128 z) {
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(Clamp(z, 0.0f, 1.0f), Splat(65535.0f)), Splat(0.5f)));
}

QUORIN_HOT __m128i PackChannel4(__m128 c, int shift) {
    return _mm_sll_epi32(_mm_cvttps_epi32(_mm_add_ps(Clamp(c, 0.0f, 255.0f), Splat(0.5f))), _mm_cvtsi32_si128(shift));
}

// Depths are 0..65535 in 32-bit lanes, so signed compares order them correctly.
QUORIN_HOT __m128i DepthPasses4(Compare compare, __m128i incoming, __m128i stored) {
    const __m128i all = _mm_set1_epi32(-1);
    switch (compare) {
    case Compare::Never: return _mm_setzero_si128();
    case Compare::Less: return _mm_cmplt_epi32(incoming, stored);
    case Compare::Equal: return _mm_cmpeq_epi32(incoming, stored);
    case Compare::LessEqual: return _mm_xor_si128(_mm_cmpgt_epi32(incoming, stored), all);
    case Compare::Greater: return _mm_cmpgt_epi32(incoming, stored);
    case Compare::NotEqual: return _mm_xor_si128(_mm_cmpeq_epi32(incoming, stored), all);
    case Compare::GreaterEqual: return _mm_xor_si128(_mm_cmplt_epi32(incoming, stored), all);
    case Compare::Always: return all;
    }
    return all;
}

// x / 255 rounded to nearest in every 16-bit lane, as Div255Lanes, for lanes up to 255 * 255.
QUORIN_HOT __m128i Div255Epi16(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(0x80));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// ModulateColor and ModulateAlpha on all four channels of four pixels.
QUORIN_HOT __m128i Modulate4(__m128i a, __m128i b) {
    const __m128i zero = _mm_setzero_si128();
    __m128i low = Div255Epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)));
    __m128i high = Div255Epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)));
    return _mm_packus_epi16(low, high);
}

// With `whiteDiffuse` the diffuse colour is opaque white everywhere, and
// modulating by it, dividing x * 255 by 255, gives x back.
QUORIN_HOT __m128i StageResult4(StageOp op, StageArg arg1, StageArg arg2, __m128i texel, __m128i diffuse,
                                bool whiteDiffuse) {
    auto argument = [&](StageArg arg) { return arg == StageArg::Texture ? texel : diffuse; };
    switch (op) {
    case StageOp::Disable: return diffuse;
    case StageOp::SelectArg1: return argument(arg1);
    case StageOp::SelectArg2: return argument(arg2);
    case StageOp::Modulate:
        if (whiteDiffuse && arg1 == StageArg::Diffuse) return argument(arg2);
        if (whiteDiffuse && arg2 == StageArg::Diffuse) return argument(arg1);
        return Modulate4(argument(arg1), argument(arg2));
    }
    return diffuse;
}

// CombineStage for four pixels; colour and alpha are worked out once when they are the same operation.
QUORIN_HOT __m128i CombineStage4(const RasterState& s, __m128i texel, __m128i diffuse, bool whiteDiffuse) {
    if (s.colorOp == StageOp::Disable) return diffuse;
    __m128i color = StageResult4(s.colorOp, s.colorArg1, s.colorArg2, texel, diffuse, whiteDiffuse);
    if (s.alphaOp == s.colorOp && s.alphaArg1 == s.colorArg1 && s.alphaArg2 == s.colorArg2) return color;
    __m128i alpha = StageResult4(s.alphaOp, s.alphaArg1, s.alphaArg2, texel, diffuse, whiteDiffuse);
    return SelectLanes(_mm_set1_epi32(static_cast<int>(0xFF000000u)), alpha, color);
}

// BlendLerp on two pixels widened to 16-bit channels; alpha lanes are dropped later.
QUORIN_HOT __m128i Lerp2(__m128i src, __m128i dst) {
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
    return Div255Epi16(_mm_add_epi16(_mm_mullo_epi16(src, a), _mm_mullo_epi16(dst, ia)));
}

// BlendLerp of a constant source: its channels times its alpha, and the
// weight of the target's, for two pixels in 16-bit lanes.
struct ConstantLerp {
    __m128i srcShare;
    __m128i dstWeight;
};

QUORIN_HOT ConstantLerp MakeConstantLerp(std::uint32_t src) {
    __m128i src16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(src)), _mm_setzero_si128());
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return {_mm_mullo_epi16(src16, a), _mm_sub_epi16(_mm_set1_epi16(255), a)};
}

QUORIN_HOT __m128i BlendConstantLerp(const ConstantLerp& lerp, __m128i dst) {
    const __m128i zero = _mm_setzero_si128();
    auto half = [&](__m128i dst16) {
        return Div255Epi16(_mm_add_epi16(lerp.srcShare, _mm_mullo_epi16(dst16, lerp.dstWeight)));
    };
    __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(dst, zero)), half(_mm_unpackhi_epi8(dst, zero)));
    return _mm_or_si128(out, _mm_set1_epi32(static_cast<int>(kOpaque)));
}

template <BlendMode kBlend>
QUORIN_HOT __m128i Blend4(__m128i src, __m128i dst) {
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    if constexpr (kBlend == BlendMode::Lerp) {
        const __m128i zero = _mm_setzero_si128();
        __m128i low = Lerp2(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
        __m128i high = Lerp2(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
        return _mm_or_si128(_mm_packus_epi16(low, high), opaque);
    } else if constexpr (kBlend == BlendMode::Add) {
        return _mm_or_si128(_mm_adds_epu8(src, dst), opaque);
    } else {
        return _mm_or_si128(src, opaque);
    }
}

// Four depths between 32-bit lanes and 16-bit memory.
QUORIN_HOT __m128i LoadDepth4(const std::uint16_t* p) {
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

QUORIN_HOT void StoreDepth4(std::uint16_t* p, __m128i z) {
    // Sign-extending the low halves first makes the saturating pack exact.
    z = _mm_srai_epi32(_mm_slli_epi32(z, 16), 16);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(z, z));
}

// SampleTexture for the lanes in `pass`, in lanes where the levels allow it
// and otherwise pixel by pixel.
QUORIN_HOT __m128i Sample4(const RasterState& s, const LevelSampler4& level0, bool wideLevel0, bool singleLevel,
                           __m128 u, __m128 v, __m128 footprint, __m128i pass) {
    bool clampU = s.addressU == Addressing::Clamp, clampV = s.addressV == Addressing::Clamp;
    int lanes = _mm_movemask_ps(_mm_castsi128_ps(pass));
    if (wideLevel0) {
        if (singleLevel) return SampleLevel4<true>(level0, clampU, clampV, u, v, lanes);
        __m128i minified = _mm_and_si128(_mm_castps_si128(_mm_cmpgt_ps(footprint, Splat(1.0f))), pass);
        if (_mm_movemask_epi8(minified) == 0) return SampleLevel4<true>(level0, clampU, clampV, u, v, lanes);
        __m128i texels;
        if (SampleMipmapped4(*s.texture, s.addressU, s.addressV, u, v, footprint, minified, lanes, texels)) {
            return texels;
        }
    }
    alignas(16) float us[4], vs[4], footprints[4];
    std::uint32_t texels[4] = {};
    _mm_store_ps(us, u);
    _mm_store_ps(vs, v);
    _mm_store_ps(footprints, footprint);
    for (int m = lanes; m != 0; m &= m - 1) {
        int i = __builtin_ctz(static_cast<unsigned>(m));
        texels[i] = SampleTexture(s, us[i], vs[i], footprints[i]);
    }
    auto lane = [&](int i) { return static_cast<int>(texels[i]); };
    return _mm_setr_epi32(lane(0), lane(1), lane(2), lane(3));
}

template <bool kTextured, bool kPerspective, BlendMode kBlend>
void ShadeSpan4(const Triangle& t, const RasterState& state, int y, int xBegin, int xEnd, const Target& target) {
    const RasterState s = state;
    const RowStart row = StartRow(t, y);

    const float texelsU = kTextured ? static_cast<float>(s.texture->levels[0].width) : 0.0f;
    const float texelsV = kTextured ? static_cast<float>(s.texture->levels[0].height) : 0.0f;
    const float affineFootprint = kTextured && !kPerspective ? AffineFootprint(t, texelsU, texelsV) : 0.0f;
    const bool useDepth = UsesDepth(s);
    const bool writeDepth = useDepth && s.depthWrite;
    const bool constantSource = !kTextured && t.flatColor;
    const bool divides = kPerspective && (kTextured || !t.flatColor);
    const std::uint32_t constant = constantSource ? CombineStage(s, 0xFFFFFFFFu, t.flatArgb) : 0;
    const bool whiteDiffuse = t.flatColor && t.flatArgb == 0xFFFFFFFFu;
    // A constant source's share of a lerp is the same at every pixel.
    const bool constantLerp = kBlend == BlendMode::Lerp && constantSource;
    const ConstantLerp lerp = constantLerp ? MakeConstantLerp(constant) : ConstantLerp{};
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    LevelSampler4 level0;
    const bool wideLevel0 = kTextured && PrepareLevel4(s.texture->levels[0], s.addressU, s.addressV, level0);
    const bool singleLevel = kTextured && (!s.mipmapping || s.texture->levelCount == 1);

    std::size_t rowStart = static_cast<std::size_t>(y) * target.width;
    std::uint32_t* colorRow = target.color + rowStart;
    std::uint16_t* depthRow = target.depth + rowStart;
    for (int x = xBegin; x <= xEnd; x += 4) {
        int count = std::min(4, xEnd - x + 1);
        // A group reaching past the span reads and writes back, unchanged,
        // pixels of its own row, which no other job touches while this one
        // draws it; only at the row's end does it work on copies.
        const bool copies = x + 4 > target.width;
        alignas(16) std::uint32_t colorCopy[4];
        alignas(8) std::uint16_t depthCopy[4];
        std::uint32_t* color = colorRow + x;
        std::uint16_t* depth = depthRow + x;
        if (copies) {
            std::fill_n(colorCopy, 4, 0u);
            std::fill_n(depthCopy, 4, std::uint16_t{0});
            std::copy_n(color, count, colorCopy);
            color = colorCopy;
            if (useDepth) {
                std::copy_n(depth, count, depthCopy);
                depth = depthCopy;
            }
        }

        __m128i pixelX = _mm_add_epi32(_mm_set1_epi32(x), lanes);
        __m128 fx = _mm_sub_ps(_mm_cvtepi32_ps(pixelX), Splat(t.x0));
        __m128i pass = _mm_cmplt_epi32(lanes, _mm_set1_epi32(count));
        __m128i z = _mm_setzero_si128(), stored = _mm_setzero_si128();
        if (useDepth) {
            z = QuantizeDepth4(PlaneAt(row.z, t.z.dx, fx));
            stored = LoadDepth4(depth);
            pass = _mm_and_si128(pass, DepthPasses4(s.depthCompare, z, stored));
        }
        int passMask = _mm_movemask_ps(_mm_castsi128_ps(pass));
        if (passMask == 0) continue;

        __m128i src = _mm_set1_epi32(static_cast<int>(constant));
        if (!constantSource) {
            __m128 invQ = Splat(1.0f);
            if (divides) invQ = _mm_div_ps(Splat(1.0f), PlaneAt(row.q, t.q.dx, fx));
            __m128i diffuse = _mm_set1_epi32(static_cast<int>(t.flatArgb));
            if (!t.flatColor) {
                diffuse = PackChannel4(_mm_mul_ps(PlaneAt(row.color[0], t.color[0].dx, fx), invQ), 0);
                for (int c = 1; c < 4; ++c) {
                    __m128 channel = _mm_mul_ps(PlaneAt(row.color[c], t.color[c].dx, fx), invQ);
                    diffuse = _mm_or_si128(diffuse, PackChannel4(channel, 8 * c));
                }
            }
            __m128i texel = _mm_set1_epi32(-1);
            if (kTextured) {
                __m128 u = _mm_mul_ps(PlaneAt(row.u, t.u.dx, fx), invQ);
                __m128 v = _mm_mul_ps(PlaneAt(row.v, t.v.dx, fx), invQ);
                __m128 footprint = Splat(affineFootprint);
                if (kPerspective && s.mipmapping) {
                    // The derivative of (u q) / q over one pixel step.
                    auto derivative = [&](float d, __m128 value, float dq, float texels) {
                        return _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(Splat(d), _mm_mul_ps(value, Splat(dq))), invQ),
                                          Splat(texels));
                    };
                    __m128 ux = derivative(t.u.dx, u, t.q.dx, texelsU);
                    __m128 vx = derivative(t.v.dx, v, t.q.dx, texelsV);
                    __m128 uy = derivative(t.u.dy, u, t.q.dy, texelsU);
                    __m128 vy = derivative(t.v.dy, v, t.q.dy, texelsV);
                    __m128 alongX = _mm_add_ps(_mm_mul_ps(ux, ux), _mm_mul_ps(vx, vx));
                    __m128 alongY = _mm_add_ps(_mm_mul_ps(uy, uy), _mm_mul_ps(vy, vy));
                    footprint = _mm_max_ps(alongY, alongX);  // std::max(alongX, alongY)
                }
                texel = Sample4(s, level0, wideLevel0, singleLevel, u, v, footprint, pass);
            }
            src = CombineStage4(s, texel, diffuse, whiteDiffuse);
        }

        __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(color));
        __m128i blended = constantLerp ? BlendConstantLerp(lerp, dst) : Blend4<kBlend>(src, dst);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(color), SelectLanes(pass, blended, dst));
        if (writeDepth) StoreDepth4(depth, SelectLanes(pass, z, stored));

        if (copies) {
            std::copy_n(colorCopy, count, colorRow + x);
            if (writeDepth) std::copy_n(depthCopy, count, depthRow + x);
        }
    }
}

template <BlendMode kBlend>
SpanShader ChooseWide(const Triangle& t) {
    if (t.textured) return t.perspective ? ShadeSpan4<true, true, kBlend> : ShadeSpan4<true, false, kBlend>;
    return t.perspective ? ShadeSpan4<false, true, kBlend> : ShadeSpan4<false, false, kBlend>;
}

} // namespace

SpanShader ChooseWideShader(const Triangle& t, const RasterState& s) {
    // A flat colour replacing the target, as the shadows do, costs so little
    // per pixel that setting up the lanes does not pay on their short spans.
    if (!t.textured && t.flatColor && ClassifyBlend(s) == BlendMode::Replace) return nullptr;
    switch (ClassifyBlend(s)) {
    case BlendMode::Replace: return ChooseWide<BlendMode::Replace>(t);
    case BlendMode::Lerp: return ChooseWide<BlendMode::Lerp>(t);
    case BlendMode::Add: return ChooseWide<BlendMode::Add>(t);
    case BlendMode::General: break;
    }
    return nullptr;
}

} // namespace platform::render

#else

namespace platform::render {

SpanShader ChooseWideShader(const Triangle&, const RasterState&) { return nullptr; }

} // namespace platform::render

#endif
