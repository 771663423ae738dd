// Shading's own parts: the texture stage's combiners and the start of a
// span's planes, shared by the shaders that fill one pixel at a time
// (shade.cpp) and four at a time (shade_lanes.cpp). The two kinds must give
// the same bits for every pixel, so what they share is written once, here.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/render/merge.h"
#include "platform/render/stages.h"
#include "platform/render/texture.h"

namespace platform::render {

QUORIN_HOT std::uint32_t StageArgument(StageArg arg, std::uint32_t texel, std::uint32_t diffuse)
{
    return arg == StageArg::Texture ? texel : diffuse;
}

// One stage operation, on red, green and blue or, with `alpha`, on alpha.
QUORIN_HOT std::uint32_t StageResult(StageOp op, StageArg arg1, StageArg arg2, std::uint32_t texel,
                                     std::uint32_t diffuse, bool alpha)
{
    switch (op) {
    case StageOp::Disable:
        return diffuse;
    case StageOp::SelectArg1:
        return StageArgument(arg1, texel, diffuse);
    case StageOp::SelectArg2:
        return StageArgument(arg2, texel, diffuse);
    case StageOp::Modulate: {
        std::uint32_t a = StageArgument(arg1, texel, diffuse), b = StageArgument(arg2, texel, diffuse);
        return alpha ? ModulateAlpha(a, b) : ModulateColor(a, b);
    }
    }
    return diffuse;
}

// Stage 0: colour and alpha combine separately; a disabled colour stage
// disables the alpha stage too, leaving the diffuse colour.
QUORIN_HOT std::uint32_t CombineStage(const RasterState& s, std::uint32_t texel, std::uint32_t diffuse)
{
    if (s.colorOp == StageOp::Disable)
        return diffuse;
    std::uint32_t color = StageResult(s.colorOp, s.colorArg1, s.colorArg2, texel, diffuse, false);
    std::uint32_t alpha = StageResult(s.alphaOp, s.alphaArg1, s.alphaArg2, texel, diffuse, true);
    return (color & 0x00FFFFFFu) | (alpha & 0xFF000000u);
}

QUORIN_HOT std::uint32_t PackChannel(float c, int shift)
{
    return static_cast<std::uint32_t>(std::clamp(c, 0.0f, 255.0f) + 0.5f) << shift;
}

// The planes' values at x = x0 on row y; a pixel adds dx times its distance from x0.
struct RowStart {
    float z, q, u, v, color[4];
};

QUORIN_HOT RowStart StartRow(const Triangle& t, int y)
{
    float fy = static_cast<float>(y) - t.y0;
    RowStart row;
    row.z = t.z.at + t.z.dy * fy;
    row.q = t.q.at + t.q.dy * fy;
    row.u = t.u.at + t.u.dy * fy;
    row.v = t.v.at + t.v.dy * fy;
    if (!t.flatColor) {
        for (int c = 0; c < 4; ++c)
            row.color[c] = t.color[c].at + t.color[c].dy * fy;
    }
    return row;
}

// Without a perspective divide the texture's footprint is the same at every pixel.
QUORIN_HOT float AffineFootprint(const Triangle& t, float texelsU, float texelsV)
{
    float ux = t.u.dx * texelsU, vx = t.v.dx * texelsV, uy = t.u.dy * texelsU, vy = t.v.dy * texelsV;
    return std::max(ux * ux + vx * vx, uy * uy + vy * vy);
}

// The fade quad's kind of state: tested against ALWAYS and never written,
// the depth buffer is not read at all.
QUORIN_HOT bool UsesDepth(const RasterState& s)
{
    return s.depthTest && (s.depthWrite || s.depthCompare != Compare::Always);
}

// One pixel at a time: the reference for the four-pixel shaders, and the
// shader for blends that have no fast form.
SpanShader ChooseScalarShader(const Triangle& triangle, const RasterState& state);

// Four pixels at a time, the same bits as the scalar shaders; null where
// there is no four-pixel form (general blends, or a processor without
// vector registers).
SpanShader ChooseWideShader(const Triangle& triangle, const RasterState& state);

} // namespace platform::render
