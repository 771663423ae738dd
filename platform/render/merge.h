// Output merging: the depth test and write on the 16-bit depth buffer and
// the blend with the back buffer. Inline because it runs once per pixel.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/render/Pipeline.h"

namespace platform::render {

QUORIN_HOT std::uint16_t QuantizeDepth(float z) {
    z = std::clamp(z, 0.0f, 1.0f);
    return static_cast<std::uint16_t>(z * 65535.0f + 0.5f);
}

QUORIN_HOT bool DepthPasses(Compare compare, std::uint16_t incoming, std::uint16_t stored) {
    switch (compare) {
    case Compare::Never: return false;
    case Compare::Less: return incoming < stored;
    case Compare::Equal: return incoming == stored;
    case Compare::LessEqual: return incoming <= stored;
    case Compare::Greater: return incoming > stored;
    case Compare::NotEqual: return incoming != stored;
    case Compare::GreaterEqual: return incoming >= stored;
    case Compare::Always: return true;
    }
    return true;
}

// x / 255 rounded to nearest, for x up to 2 * 255 * 255.
QUORIN_HOT std::uint32_t Div255(std::uint32_t x) { return (x + 127) / 255; }

QUORIN_HOT std::uint32_t Channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// Product of two colours, channel by channel, as 8-bit fractions.
QUORIN_HOT std::uint32_t Modulate(std::uint32_t a, std::uint32_t b) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= Div255(Channel(a, shift) * Channel(b, shift)) << shift;
    return out;
}

QUORIN_HOT std::uint32_t BlendWeight(BlendFactor factor, std::uint32_t srcAlpha) {
    switch (factor) {
    case BlendFactor::Zero: return 0;
    case BlendFactor::One: return 255;
    case BlendFactor::SrcAlpha: return srcAlpha;
    case BlendFactor::InvSrcAlpha: return 255 - srcAlpha;
    }
    return 255;
}

// The back buffer has no alpha channel of its own: what is stored reads as opaque.
constexpr std::uint32_t kOpaque = 0xFF000000u;

QUORIN_HOT std::uint32_t BlendPixel(const RasterState& state, std::uint32_t src, std::uint32_t dst) {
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

} // namespace platform::render
