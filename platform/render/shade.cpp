// Shading: fills one span of a row with the triangle's interpolated depth,
// colour and texture coordinates, runs the texture stage's combiners and
// merges the result with the target.
#include "platform/render/shade.h"

#include <algorithm>

namespace platform::render {

namespace {

// The blend is fixed per draw: a template argument keeps its choice out of
// the pixel loop.
template <bool kTextured, bool kPerspective, BlendMode kBlend>
void ShadeSpan(const Triangle& t, const RasterState& state, int y, int xBegin, int xEnd, const Target& target)
{
    // A copy of the state's byte-sized fields may stay in registers; the
    // original, for all the compiler knows, changes with every pixel stored.
    const RasterState s = state;
    const RowStart row = StartRow(t, y);

    float texelsU = kTextured ? static_cast<float>(s.texture->levels[0].width) : 0.0f;
    float texelsV = kTextured ? static_cast<float>(s.texture->levels[0].height) : 0.0f;
    const float affineFootprint = kTextured && !kPerspective ? AffineFootprint(t, texelsU, texelsV) : 0.0f;
    const bool useDepth = UsesDepth(s);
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
            if (!DepthPasses(s.depthCompare, z, depth[x]))
                continue;
        }
        std::uint32_t src = constant;
        if (!constantSource) {
            float invQ = 1.0f;
            if (kPerspective && (kTextured || !t.flatColor))
                invQ = 1.0f / (row.q + t.q.dx * fx);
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
        if (useDepth && s.depthWrite)
            depth[x] = z;
    }
}

template <BlendMode kBlend>
SpanShader ChooseScalar(const Triangle& t)
{
    if (t.textured)
        return t.perspective ? ShadeSpan<true, true, kBlend> : ShadeSpan<true, false, kBlend>;
    return t.perspective ? ShadeSpan<false, true, kBlend> : ShadeSpan<false, false, kBlend>;
}

} // namespace

// A flat colour can make the texel irrelevant: the tree's shadows modulate
// their texture by black and take their alpha from the diffuse colour.
bool TexelMatters(const RasterState& s, bool flat, std::uint32_t flatArgb)
{
    if (s.texture == nullptr || s.texture->levelCount == 0 || !ReadsTexture(s))
        return false;
    return !flat || CombineStage(s, 0u, flatArgb) != CombineStage(s, 0xFFFFFFFFu, flatArgb);
}

SpanShader ChooseScalarShader(const Triangle& t, const RasterState& s)
{
    switch (ClassifyBlend(s)) {
    case BlendMode::Replace:
        return ChooseScalar<BlendMode::Replace>(t);
    case BlendMode::Lerp:
        return ChooseScalar<BlendMode::Lerp>(t);
    case BlendMode::Add:
        return ChooseScalar<BlendMode::Add>(t);
    case BlendMode::General:
        break;
    }
    return ChooseScalar<BlendMode::General>(t);
}

} // namespace platform::render
