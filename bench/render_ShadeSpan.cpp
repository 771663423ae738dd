// One span shader of each kind the full tree frame draws, filling rows of a
// 640 x 480 target, pixel by pixel (argument 0) and four pixels at a time
// (argument 1). Items are pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/render/shade.h"

namespace {

using namespace platform::render;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// What one run feeds the shader. spanLength is in pixels and must stay within 1 to kWidth, because
// ShadeSpan divides by kWidth - spanLength + 1 to place the spans.
struct Kind {
    RasterState state;
    Triangle triangle;
    int spanLength;
};

// A square texture with its mip chain, texels varying so the filter works.
struct Chain {
    // Halves the side down to 1, so a size of 256 gives nine levels, 256 to 1.
    explicit Chain(int size)
    {
        for (int s = size; s >= 1; s /= 2) {
            std::vector<std::uint32_t> level(static_cast<std::size_t>(s) * s);
            for (std::size_t i = 0; i < level.size(); ++i) {
                // The product scatters the bits from texel to texel; the cast keeps its low 32
                // bits, and the OR makes each texel opaque.
                level[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u);
            }
            texels.push_back(std::move(level));
            // The view points into the level's own heap buffer. That buffer stays put when texels
            // grows and moves its vectors, but a copied Chain would have a view still pointing
            // into the original.
            view.levels[view.levelCount] = {s, s, s * 4, texels.back().data()};
            ++view.levelCount;
        }
    }
    std::vector<std::vector<std::uint32_t>> texels;
    TextureView view{};
};

Triangle Flat(std::uint32_t argb, float z)
{
    Triangle t{};
    t.flatColor = true;
    t.flatArgb = argb;
    t.z = {z, 0.0001f, 0.0001f};
    t.q = {1.0f, 0.0f, 0.0f};
    return t;
}

Triangle Textured(float step, bool perspective)
{
    // Starts from an opaque white Flat triangle, so callers can tint the result by setting
    // flatArgb afterwards.
    Triangle t = Flat(0xFFFFFFFFu, 0.5f);
    t.textured = true;
    t.perspective = perspective;
    if (perspective)
        t.q = {1.0f, 0.001f, 0.0005f};
    t.u = {0.1f, step, step * 0.3f};
    t.v = {0.2f, step * 0.2f, step};
    return t;
}

// The returned state keeps the texture pointer it is given, so the chains must outlive the Kind.
Kind MakeKind(int kind, const TextureView* sphere, const TextureView* picture, const TextureView* light)
{
    RasterState s;
    s.cull = CullMode::None;
    switch (kind) {
    case 0: { // the tree's tubes
        s.texture = sphere;
        s.mipmapping = true;
        s.alphaOp = StageOp::Disable;
        return {s, Textured(0.006f, true), 3};
    }
    case 1: { // the fade quad
        s.blend = true;
        s.srcBlend = BlendFactor::SrcAlpha;
        s.dstBlend = BlendFactor::InvSrcAlpha;
        s.depthWrite = false;
        s.depthCompare = Compare::Always;
        s.texture = nullptr;
        return {s, Flat(0x80FFFFFFu, 0.0f), kWidth};
    }
    case 2: { // a floating image's sprite
        s.blend = true;
        s.srcBlend = BlendFactor::SrcAlpha;
        s.dstBlend = BlendFactor::InvSrcAlpha;
        s.depthTest = false;
        s.alphaOp = StageOp::Modulate;
        s.texture = picture;
        Triangle t = Textured(0.0061f, false);
        t.flatArgb = 0xC0FFFFFFu;
        return {s, t, 160};
    }
    case 3: { // a particle
        s.blend = true;
        s.srcBlend = BlendFactor::One;
        s.dstBlend = BlendFactor::One;
        s.depthWrite = false;
        s.depthCompare = Compare::Always;
        s.addressU = s.addressV = Addressing::Clamp;
        s.texture = light;
        Triangle t = Textured(0.1f, false);
        t.flatArgb = 0xFF806040u;
        return {s, t, 10};
    }
    default: { // a shadow
        s.texture = nullptr;
        return {s, Flat(0x80000000u, 0.4f), 6};
    }
    }
}

void ShadeSpan(benchmark::State& bench)
{
    Chain sphere(256), picture(128), light(32);
    Kind kind = MakeKind(static_cast<int>(bench.range(0)), &sphere.view, &picture.view, &light.view);
    SpanShader shader =
        bench.range(1) ? ChooseWideShader(kind.triangle, kind.state) : ChooseScalarShader(kind.triangle, kind.state);
    // A null shader means there is no form for this kind, so the run is reported as skipped
    // instead of calling through it.
    if (shader == nullptr) {
        bench.SkipWithError("this kind has no four-pixel form");
        return;
    }
    std::vector<std::uint32_t> color(kWidth * kHeight, 0xFF203040u);
    std::vector<std::uint16_t> depth(kWidth * kHeight, 0xFFFF);
    Target target{color.data(), depth.data(), kWidth, kHeight};
    long pixels = 0;
    // The position carries on from one iteration to the next, so later iterations cover other
    // pixels.
    int x = 0, y = 0;
    for (auto _ : bench) {
        // Spans scattered over the screen, as a frame's are.
        for (int i = 0; i < 256; ++i) {
            shader(kind.triangle, kind.state, y, x, x + kind.spanLength - 1, target);
            pixels += kind.spanLength;
            // 97 shares no factor with 480, so all rows are visited before one repeats.
            y = (y + 97) % kHeight;
            // Keeps the span's last pixel on the row: with length 3 the modulus is 638, so x is at
            // most 637 and the span ends at 639. A full-width span has modulus 1 and starts at 0
            // each time.
            x = (x + 131) % (kWidth - kind.spanLength + 1);
        }
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(pixels);
}

BENCHMARK(ShadeSpan)->ArgNames({"kind", "wide"})->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}});

} // namespace
