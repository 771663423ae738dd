// Output merging: the depth test and write on the 16-bit depth buffer and
// the blend with the back buffer. Inline because it runs once per pixel.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/render/Pipeline.h"

namespace platform::render {

QUORIN_HOT std::uint16_t QuantizeDepth(float z)
{
    z = std::clamp(z, 0.0f, 1.0f);
    return static_cast<std::uint16_t>(z * 65535.0f + 0.5f);
}

// The depth test for one pixel or for lanes of them: `Result` is what a
// comparison of two `Value`s gives, `never` and `always` its false and true.
template <typename Value, typename Result>
QUORIN_HOT Result ComparedDepths(Compare compare, Value incoming, Value stored, Result never, Result always)
{
    switch (compare) {
    case Compare::Never:
        return never;
    case Compare::Less:
        return incoming < stored;
    case Compare::Equal:
        return incoming == stored;
    case Compare::LessEqual:
        return incoming <= stored;
    case Compare::Greater:
        return incoming > stored;
    case Compare::NotEqual:
        return incoming != stored;
    case Compare::GreaterEqual:
        return incoming >= stored;
    case Compare::Always:
        return always;
    }
    return always;
}

QUORIN_HOT bool DepthPasses(Compare compare, std::uint16_t incoming, std::uint16_t stored)
{
    return ComparedDepths(compare, incoming, stored, false, true);
}

// x / 255 rounded to nearest, for x up to 2 * 255 * 255.
QUORIN_HOT std::uint32_t Div255(std::uint32_t x)
{
    return (x + 127) / 255;
}

QUORIN_HOT std::uint32_t Channel(std::uint32_t argb, int shift)
{
    return (argb >> shift) & 0xFF;
}

// Two channels at once, one in each 16-bit half: blue and red, or (shifted
// down by 8) green and alpha.
constexpr std::uint32_t kLanes = 0x00FF00FFu;

// Each 16-bit lane divided by 255 and rounded to nearest, exactly as Div255,
// for lanes up to 255 * 255.
QUORIN_HOT std::uint32_t Div255Lanes(std::uint32_t x)
{
    x += 0x00800080u;
    return ((x + ((x >> 8) & kLanes)) >> 8) & kLanes;
}

// Product of two colours' red, green and blue, as 8-bit fractions; alpha 0.
QUORIN_HOT std::uint32_t ModulateColor(std::uint32_t a, std::uint32_t b)
{
    if ((b & 0x00FFFFFFu) == 0x00FFFFFFu)
        return a & 0x00FFFFFFu;
    if ((a & 0x00FFFFFFu) == 0x00FFFFFFu)
        return b & 0x00FFFFFFu;
    return Div255(Channel(a, 0) * Channel(b, 0)) | Div255(Channel(a, 8) * Channel(b, 8)) << 8 |
           Div255(Channel(a, 16) * Channel(b, 16)) << 16;
}

QUORIN_HOT std::uint32_t ModulateAlpha(std::uint32_t a, std::uint32_t b)
{
    return Div255((a >> 24) * (b >> 24)) << 24;
}

// The blends the system uses have fast forms; any other pair of factors
// takes the general one.
enum class BlendMode : std::uint8_t { Replace, Lerp, Add, General };

inline BlendMode ClassifyBlend(const RasterState& s)
{
    if (!s.blend || (s.srcBlend == BlendFactor::One && s.dstBlend == BlendFactor::Zero))
        return BlendMode::Replace;
    if (s.srcBlend == BlendFactor::SrcAlpha && s.dstBlend == BlendFactor::InvSrcAlpha)
        return BlendMode::Lerp;
    if (s.srcBlend == BlendFactor::One && s.dstBlend == BlendFactor::One)
        return BlendMode::Add;
    return BlendMode::General;
}

QUORIN_HOT std::uint32_t BlendWeight(BlendFactor factor, std::uint32_t srcAlpha)
{
    switch (factor) {
    case BlendFactor::Zero:
        return 0;
    case BlendFactor::One:
        return 255;
    case BlendFactor::SrcAlpha:
        return srcAlpha;
    case BlendFactor::InvSrcAlpha:
        return 255 - srcAlpha;
    }
    return 255;
}

// The back buffer has no alpha channel of its own: what is stored reads as opaque.
constexpr std::uint32_t kOpaque = 0xFF000000u;

// src x a + dst x (255 - a), over 255.
QUORIN_HOT std::uint32_t BlendLerp(std::uint32_t src, std::uint32_t dst)
{
    std::uint32_t a = src >> 24, ia = 255 - a;
    std::uint32_t rb = Div255Lanes((src & kLanes) * a + (dst & kLanes) * ia);
    std::uint32_t g = Div255(Channel(src, 8) * a + Channel(dst, 8) * ia);
    return kOpaque | rb | g << 8;
}

// src + dst, each channel saturated at 255.
QUORIN_HOT std::uint32_t BlendAdd(std::uint32_t src, std::uint32_t dst)
{
    std::uint32_t rb = (src & kLanes) + (dst & kLanes);
    std::uint32_t g = Channel(src, 8) + Channel(dst, 8);
    rb |= ((rb & 0x01000100u) >> 8) * 0xFF;
    return kOpaque | (rb & kLanes) | std::min<std::uint32_t>(g, 255) << 8;
}

QUORIN_HOT std::uint32_t BlendGeneral(const RasterState& state, std::uint32_t src, std::uint32_t dst)
{
    std::uint32_t srcAlpha = src >> 24;
    std::uint32_t ws = BlendWeight(state.srcBlend, srcAlpha);
    std::uint32_t wd = BlendWeight(state.dstBlend, srcAlpha);
    std::uint32_t out = kOpaque;
    for (int shift = 0; shift < 24; shift += 8) {
        std::uint32_t c = Div255(Channel(src, shift) * ws + Channel(dst, shift) * wd);
        out |= std::min<std::uint32_t>(c, 255) << shift;
    }
    return out;
}

QUORIN_HOT std::uint32_t BlendPixel(BlendMode mode, const RasterState& state, std::uint32_t src, std::uint32_t dst)
{
    switch (mode) {
    case BlendMode::Replace:
        return src | kOpaque;
    case BlendMode::Lerp:
        return BlendLerp(src, dst);
    case BlendMode::Add:
        return BlendAdd(src, dst);
    case BlendMode::General:
        return BlendGeneral(state, src, dst);
    }
    return src | kOpaque;
}

} // namespace platform::render
