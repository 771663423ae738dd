// Shading four pixels at a time. Every float operation is the one the
// scalar shader does, in the same order, so each pixel gets the same bits:
// IEEE single precision is exact per operation, and the conversions truncate
// as the scalar casts do. Lanes past the span's end and lanes that fail the
// depth test are masked; texels are fetched one lane at a time.
#include "platform/render/shade.h"

#include <algorithm>

#include "platform/render/lanes.h"
#include "platform/render/texture_lanes.h"

namespace platform::render {

namespace {

using lanes::Splat;

// a + b * x, as the scalar `a + b * x`.
QUORIN_HOT F32x4 PlaneAt(float a, float b, F32x4 x)
{
    return Splat(a) + Splat(b) * x;
}

// std::clamp(v, lo, hi) lane by lane, NaN passing through as it does there.
QUORIN_HOT F32x4 Clamp(F32x4 v, float lo, float hi)
{
    return lanes::Min(Splat(hi), lanes::Max(Splat(lo), v));
}

QUORIN_HOT I32x4 QuantizeDepth4(F32x4 z)
{
    return lanes::Truncate(Clamp(z, 0.0f, 1.0f) * 65535.0f + 0.5f);
}

QUORIN_HOT I32x4 PackChannel4(F32x4 c, int shift)
{
    return lanes::Truncate(Clamp(c, 0.0f, 255.0f) + 0.5f) << shift;
}

// Depths are 0..65535 in 32-bit lanes, so signed compares order them correctly.
QUORIN_HOT I32x4 DepthPasses4(Compare compare, I32x4 incoming, I32x4 stored)
{
    return ComparedDepths(compare, incoming, stored, I32x4{}, Splat(-1));
}

// x / 255 rounded to nearest in every 16-bit lane, as Div255Lanes, for lanes up to 255 * 255.
QUORIN_HOT U16x8 Div255x8(U16x8 x)
{
    x += 0x80;
    return (x + (x >> 8)) >> 8;
}

// ModulateColor and ModulateAlpha on all four channels of four pixels.
QUORIN_HOT I32x4 Modulate4(I32x4 a, I32x4 b)
{
    U8x16 a8 = lanes::As<U8x16>(a), b8 = lanes::As<U8x16>(b);
    U16x8 low = Div255x8(lanes::WidenLow(a8) * lanes::WidenLow(b8));
    U16x8 high = Div255x8(lanes::WidenHigh(a8) * lanes::WidenHigh(b8));
    return lanes::As<I32x4>(lanes::Narrow(low, high));
}

// With `whiteDiffuse` the diffuse colour is opaque white everywhere, and
// modulating by it, dividing x * 255 by 255, gives x back.
QUORIN_HOT I32x4 StageResult4(StageOp op, StageArg arg1, StageArg arg2, I32x4 texel, I32x4 diffuse, bool whiteDiffuse)
{
    auto argument = [&](StageArg arg) { return arg == StageArg::Texture ? texel : diffuse; };
    switch (op) {
    case StageOp::Disable:
        return diffuse;
    case StageOp::SelectArg1:
        return argument(arg1);
    case StageOp::SelectArg2:
        return argument(arg2);
    case StageOp::Modulate:
        if (whiteDiffuse && arg1 == StageArg::Diffuse)
            return argument(arg2);
        if (whiteDiffuse && arg2 == StageArg::Diffuse)
            return argument(arg1);
        return Modulate4(argument(arg1), argument(arg2));
    }
    return diffuse;
}

// CombineStage for four pixels; colour and alpha are worked out once when they are the same operation.
QUORIN_HOT I32x4 CombineStage4(const RasterState& s, I32x4 texel, I32x4 diffuse, bool whiteDiffuse)
{
    if (s.colorOp == StageOp::Disable)
        return diffuse;
    I32x4 color = StageResult4(s.colorOp, s.colorArg1, s.colorArg2, texel, diffuse, whiteDiffuse);
    if (s.alphaOp == s.colorOp && s.alphaArg1 == s.colorArg1 && s.alphaArg2 == s.colorArg2)
        return color;
    I32x4 alpha = StageResult4(s.alphaOp, s.alphaArg1, s.alphaArg2, texel, diffuse, whiteDiffuse);
    return lanes::Select(Splat(static_cast<std::int32_t>(0xFF000000u)), alpha, color);
}

// Each pixel's alpha in all four of its 16-bit channels.
QUORIN_HOT U16x8 SpreadAlpha(U16x8 pixels)
{
    return __builtin_shufflevector(pixels, pixels, 3, 3, 3, 3, 7, 7, 7, 7);
}

// BlendLerp on two pixels widened to 16-bit channels; alpha lanes are dropped later.
QUORIN_HOT U16x8 Lerp2(U16x8 src, U16x8 dst)
{
    U16x8 a = SpreadAlpha(src);
    return Div255x8(src * a + dst * (lanes::Splat16(255) - a));
}

// BlendLerp of a constant source: its channels times its alpha, and the
// weight of the target's, for two pixels in 16-bit lanes.
struct ConstantLerp {
    U16x8 srcShare;
    U16x8 dstWeight;
};

QUORIN_HOT ConstantLerp MakeConstantLerp(std::uint32_t src)
{
    U16x8 src16 = lanes::WidenLow(lanes::As<U8x16>(Splat(static_cast<std::int32_t>(src))));
    U16x8 a = SpreadAlpha(src16);
    return {src16 * a, lanes::Splat16(255) - a};
}

QUORIN_HOT I32x4 BlendConstantLerp(const ConstantLerp& lerp, I32x4 dst)
{
    auto half = [&](U16x8 dst16) { return Div255x8(lerp.srcShare + dst16 * lerp.dstWeight); };
    U8x16 dst8 = lanes::As<U8x16>(dst);
    I32x4 out = lanes::As<I32x4>(lanes::Narrow(half(lanes::WidenLow(dst8)), half(lanes::WidenHigh(dst8))));
    return out | static_cast<std::int32_t>(kOpaque);
}

template <BlendMode kBlend>
QUORIN_HOT I32x4 Blend4(I32x4 src, I32x4 dst)
{
    const std::int32_t opaque = static_cast<std::int32_t>(kOpaque);
    if constexpr (kBlend == BlendMode::Lerp) {
        U8x16 src8 = lanes::As<U8x16>(src), dst8 = lanes::As<U8x16>(dst);
        U16x8 low = Lerp2(lanes::WidenLow(src8), lanes::WidenLow(dst8));
        U16x8 high = Lerp2(lanes::WidenHigh(src8), lanes::WidenHigh(dst8));
        return lanes::As<I32x4>(lanes::Narrow(low, high)) | opaque;
    } else if constexpr (kBlend == BlendMode::Add) {
        return lanes::As<I32x4>(lanes::AddSaturated(lanes::As<U8x16>(src), lanes::As<U8x16>(dst))) | opaque;
    } else {
        return src | opaque;
    }
}

// SampleTexture for the lanes in `pass`, in lanes where the levels allow it
// and otherwise pixel by pixel.
QUORIN_HOT I32x4 Sample4(const RasterState& s, const LevelSampler4& level0, bool wideLevel0, bool singleLevel, F32x4 u,
                         F32x4 v, F32x4 footprint, I32x4 pass)
{
    bool clampU = s.addressU == Addressing::Clamp, clampV = s.addressV == Addressing::Clamp;
    int drawn = lanes::LaneBits(pass);
    if (wideLevel0) {
        if (singleLevel)
            return SampleLevel4<true>(level0, clampU, clampV, u, v, drawn);
        I32x4 minified = (footprint > 1.0f) & pass;
        if (lanes::LaneBits(minified) == 0)
            return SampleLevel4<true>(level0, clampU, clampV, u, v, drawn);
        I32x4 texels;
        if (SampleMipmapped4(*s.texture, s.addressU, s.addressV, u, v, footprint, minified, drawn, texels)) {
            return texels;
        }
    }
    std::int32_t texels[4] = {};
    for (int m = drawn; m != 0; m &= m - 1) {
        int i = __builtin_ctz(static_cast<unsigned>(m));
        texels[i] = static_cast<std::int32_t>(SampleTexture(s, u[i], v[i], footprint[i]));
    }
    return I32x4{texels[0], texels[1], texels[2], texels[3]};
}

template <bool kTextured, bool kPerspective, BlendMode kBlend>
void ShadeSpan4(const Triangle& t, const RasterState& state, int y, int xBegin, int xEnd, const Target& target)
{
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
    const I32x4 laneIndex = {0, 1, 2, 3};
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

        F32x4 fx = lanes::ToFloat(x + laneIndex) - t.x0;
        I32x4 pass = laneIndex < count;
        I32x4 z = {}, stored = {};
        if (useDepth) {
            z = QuantizeDepth4(PlaneAt(row.z, t.z.dx, fx));
            stored = lanes::Load16x4(depth);
            pass &= DepthPasses4(s.depthCompare, z, stored);
        }
        if (lanes::LaneBits(pass) == 0)
            continue;

        I32x4 src = Splat(static_cast<std::int32_t>(constant));
        if (!constantSource) {
            F32x4 invQ = Splat(1.0f);
            if (divides)
                invQ = 1.0f / PlaneAt(row.q, t.q.dx, fx);
            I32x4 diffuse = Splat(static_cast<std::int32_t>(t.flatArgb));
            if (!t.flatColor) {
                diffuse = PackChannel4(PlaneAt(row.color[0], t.color[0].dx, fx) * invQ, 0);
                for (int c = 1; c < 4; ++c) {
                    diffuse |= PackChannel4(PlaneAt(row.color[c], t.color[c].dx, fx) * invQ, 8 * c);
                }
            }
            I32x4 texel = Splat(-1);
            if (kTextured) {
                F32x4 u = PlaneAt(row.u, t.u.dx, fx) * invQ;
                F32x4 v = PlaneAt(row.v, t.v.dx, fx) * invQ;
                F32x4 footprint = Splat(affineFootprint);
                if (kPerspective && s.mipmapping) {
                    // The derivative of (u q) / q over one pixel step.
                    auto derivative = [&](float d, F32x4 value, float dq, float texels) {
                        return (d - value * dq) * invQ * texels;
                    };
                    F32x4 ux = derivative(t.u.dx, u, t.q.dx, texelsU);
                    F32x4 vx = derivative(t.v.dx, v, t.q.dx, texelsV);
                    F32x4 uy = derivative(t.u.dy, u, t.q.dy, texelsU);
                    F32x4 vy = derivative(t.v.dy, v, t.q.dy, texelsV);
                    F32x4 alongX = ux * ux + vx * vx;
                    F32x4 alongY = uy * uy + vy * vy;
                    footprint = lanes::Max(alongY, alongX); // std::max(alongX, alongY)
                }
                texel = Sample4(s, level0, wideLevel0, singleLevel, u, v, footprint, pass);
            }
            src = CombineStage4(s, texel, diffuse, whiteDiffuse);
        }

        I32x4 dst = lanes::Load<I32x4>(color);
        I32x4 blended = constantLerp ? BlendConstantLerp(lerp, dst) : Blend4<kBlend>(src, dst);
        lanes::Store(color, lanes::Select(pass, blended, dst));
        if (writeDepth)
            lanes::Store16x4(depth, lanes::Select(pass, z, stored));

        if (copies) {
            std::copy_n(colorCopy, count, colorRow + x);
            if (writeDepth)
                std::copy_n(depthCopy, count, depthRow + x);
        }
    }
}

template <BlendMode kBlend>
SpanShader ChooseWide(const Triangle& t)
{
    if (t.textured)
        return t.perspective ? ShadeSpan4<true, true, kBlend> : ShadeSpan4<true, false, kBlend>;
    return t.perspective ? ShadeSpan4<false, true, kBlend> : ShadeSpan4<false, false, kBlend>;
}

} // namespace

SpanShader ChooseWideShader(const Triangle& t, const RasterState& s)
{
    if (!lanes::kInRegisters)
        return nullptr;
    // A flat colour replacing the target, as the shadows do, costs so little
    // per pixel that setting up the lanes does not pay on their short spans.
    if (!t.textured && t.flatColor && ClassifyBlend(s) == BlendMode::Replace)
        return nullptr;
    switch (ClassifyBlend(s)) {
    case BlendMode::Replace:
        return ChooseWide<BlendMode::Replace>(t);
    case BlendMode::Lerp:
        return ChooseWide<BlendMode::Lerp>(t);
    case BlendMode::Add:
        return ChooseWide<BlendMode::Add>(t);
    case BlendMode::General:
        break;
    }
    return nullptr;
}

} // namespace platform::render
