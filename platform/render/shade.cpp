// Shading: fills one span of a row with the triangle's interpolated depth,
// colour and texture coordinates, runs the texture stage's combiners and
// merges the result with the target.
#include "platform/render/stages.h"

#include <algorithm>

#include "platform/render/merge.h"
#include "platform/render/texture.h"

namespace platform::render {

namespace {

QUORIN_HOT std::uint32_t StageArgument(StageArg arg, std::uint32_t texel, std::uint32_t diffuse) {
    return arg == StageArg::Texture ? texel : diffuse;
}

// One stage operation, on red, green and blue or, with `alpha`, on alpha.
QUORIN_HOT std::uint32_t StageResult(StageOp op, StageArg arg1, StageArg arg2, std::uint32_t texel, std::uint32_t diffuse,
                                     bool alpha) {
    switch (op) {
    case StageOp::Disable: return diffuse;
    case StageOp::SelectArg1: return StageArgument(arg1, texel, diffuse);
    case StageOp::SelectArg2: return StageArgument(arg2, texel, diffuse);
    case StageOp::Modulate: {
        std::uint32_t a = StageArgument(arg1, texel, diffuse), b = StageArgument(arg2, texel, diffuse);
        return alpha ? ModulateAlpha(a, b) : ModulateColor(a, b);
    }
    }
    return diffuse;
}

// Stage 0: colour and alpha combine separately; a disabled colour stage
// disables the alpha stage too, leaving the diffuse colour.
QUORIN_HOT std::uint32_t CombineStage(const RasterState& s, std::uint32_t texel, std::uint32_t diffuse) {
    if (s.colorOp == StageOp::Disable) return diffuse;
    std::uint32_t color = StageResult(s.colorOp, s.colorArg1, s.colorArg2, texel, diffuse, false);
    std::uint32_t alpha = StageResult(s.alphaOp, s.alphaArg1, s.alphaArg2, texel, diffuse, true);
    return (color & 0x00FFFFFFu) | (alpha & 0xFF000000u);
}

QUORIN_HOT std::uint32_t PackChannel(float c, int shift) {
    return static_cast<std::uint32_t>(std::clamp(c, 0.0f, 255.0f) + 0.5f) << shift;
}

struct Row {
    float z, q, u, v, color[4];
};

// The blend is fixed per draw: a template argument keeps its choice out of
// the pixel loop.
template <bool kTextured, bool kPerspective, BlendMode kBlend>
void ShadeSpan(const Triangle& t, const RasterState& state, int y, int xBegin, int xEnd, const Target& target) {
    // A copy of the state's byte-sized fields may stay in registers; the
    // original, for all the compiler knows, changes with every pixel stored.
    const RasterState s = state;
    float fy = static_cast<float>(y) - t.y0;
    Row row;
    row.z = t.z.at + t.z.dy * fy;
    row.q = t.q.at + t.q.dy * fy;
    row.u = t.u.at + t.u.dy * fy;
    row.v = t.v.at + t.v.dy * fy;
    if (!t.flatColor) {
        for (int c = 0; c < 4; ++c) row.color[c] = t.color[c].at + t.color[c].dy * fy;
    }

    float texelsU = kTextured ? static_cast<float>(s.texture->levels[0].width) : 0.0f;
    float texelsV = kTextured ? static_cast<float>(s.texture->levels[0].height) : 0.0f;
    float affineFootprint = 0.0f;
    if (kTextured && !kPerspective) {
        float ux = t.u.dx * texelsU, vx = t.v.dx * texelsV, uy = t.u.dy * texelsU, vy = t.v.dy * texelsV;
        affineFootprint = std::max(ux * ux + vx * vx, uy * uy + vy * vy);
    }

    // The fade quad's kind of state: tested against ALWAYS and never written,
    // the depth buffer is not read at all.
    const bool useDepth = s.depthTest && (s.depthWrite || s.depthCompare != Compare::Always);
    const bool constantSource = !kTextured && t.flatColor;
    const std::uint32_t constant = constantSource ? CombineStage(s, 0xFFFFFFFFu, t.flatArgb) : 0;

    std::size_t rowStart = static_cast<std::size_t>(y) * target.width;
    std::uint32_t* color = target.color + rowStart;
    std::uint16_t* depth = target.depth + rowStart;
    for (int x = xBegin; x <= xEnd; ++x) {
        float fx = static_cast<float>(x) - t.x0;
        std::uint16_t z = 0;
        if (useDepth) {
            z = QuantizeDepth(row.z + t.z.dx * fx);
            if (!DepthPasses(s.depthCompare, z, depth[x])) continue;
        }
        std::uint32_t src = constant;
        if (!constantSource) {
            float invQ = 1.0f;
            if (kPerspective && (kTextured || !t.flatColor)) invQ = 1.0f / (row.q + t.q.dx * fx);
            std::uint32_t diffuse = t.flatArgb;
            if (!t.flatColor) {
                diffuse = PackChannel((row.color[0] + t.color[0].dx * fx) * invQ, 0) |
                          PackChannel((row.color[1] + t.color[1].dx * fx) * invQ, 8) |
                          PackChannel((row.color[2] + t.color[2].dx * fx) * invQ, 16) |
                          PackChannel((row.color[3] + t.color[3].dx * fx) * invQ, 24);
            }
            std::uint32_t texel = 0xFFFFFFFFu;
            if (kTextured) {
                float u = (row.u + t.u.dx * fx) * invQ;
                float v = (row.v + t.v.dx * fx) * invQ;
                float footprint = affineFootprint;
                if (kPerspective && s.mipmapping) {
                    // The derivative of (u q) / q over one pixel step.
                    float ux = (t.u.dx - u * t.q.dx) * invQ * texelsU;
                    float vx = (t.v.dx - v * t.q.dx) * invQ * texelsV;
                    float uy = (t.u.dy - u * t.q.dy) * invQ * texelsU;
                    float vy = (t.v.dy - v * t.q.dy) * invQ * texelsV;
                    footprint = std::max(ux * ux + vx * vx, uy * uy + vy * vy);
                }
                texel = SampleTexture(s, u, v, footprint);
            }
            src = CombineStage(s, texel, diffuse);
        }
        color[x] = BlendPixel(kBlend, s, src, color[x]);
        if (useDepth && s.depthWrite) depth[x] = z;
    }
}

template <BlendMode kBlend>
SpanShader ChooseShader(const Triangle& t) {
    if (t.textured) return t.perspective ? ShadeSpan<true, true, kBlend> : ShadeSpan<true, false, kBlend>;
    return t.perspective ? ShadeSpan<false, true, kBlend> : ShadeSpan<false, false, kBlend>;
}

} // namespace

// A flat colour can make the texel irrelevant: the tree's shadows modulate
// their texture by black and take their alpha from the diffuse colour.
bool TexelMatters(const RasterState& s, bool flat, std::uint32_t flatArgb) {
    if (s.texture == nullptr || s.texture->levelCount == 0 || !ReadsTexture(s)) return false;
    return !flat || CombineStage(s, 0u, flatArgb) != CombineStage(s, 0xFFFFFFFFu, flatArgb);
}

SpanShader ChooseShader(const Triangle& t, const RasterState& s) {
    switch (ClassifyBlend(s)) {
    case BlendMode::Replace: return ChooseShader<BlendMode::Replace>(t);
    case BlendMode::Lerp: return ChooseShader<BlendMode::Lerp>(t);
    case BlendMode::Add: return ChooseShader<BlendMode::Add>(t);
    case BlendMode::General: break;
    }
    return ChooseShader<BlendMode::General>(t);
}

} // namespace platform::render
