// A frame larger than one batch is set up in the background while the next
// batch is recorded; it must draw exactly what the same draws give when each
// is drawn on its own before the next one comes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/RenderScenes.h"

namespace {

using namespace platform::render;
using namespace rendertest;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// About 40,000 triangles: more than a batch holds. Draws alternate between
// blended screen-space quads and depth-tested textured quads in the world,
// each with its own colour or matrix, so that every draw names a state and
// a matrix of its own batch.
std::vector<std::uint32_t> DrawMany(int threads, bool eachDrawAlone) {
    SoftRenderer renderer(threads);
    EXPECT_TRUE(renderer.Resize(kWidth, kHeight));
    renderer.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f);
    TestTexture checker = CheckerTexture(64, 8, 0xFFE0C080u, 0xFF304060u);
    RasterState world = GroundState();
    world.cull = CullMode::None;
    checker.Bind(world);
    RasterState blended = FadeState();
    const Matrix identity = Matrix::Identity();
    for (int i = 0; i < 20000; ++i) {
        if (i % 2 == 0) {
            RhwVertex quad[4];
            const float x = static_cast<float>((i * 37) % kWidth), y = static_cast<float>((i * 11) % kHeight);
            FadeQuad(quad, x, y, x + 9.0f, y + 7.0f, 0x40000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8));
            blended.blend = i % 4 == 0;
            renderer.Submit(blended, identity.m, Primitive::TriangleFan, 2, quad, kFvfXyzRhwDiffuseTex,
                            sizeof(RhwVertex));
        } else {
            const float s = 2.0f + static_cast<float>(i % 7);
            WorldVertex quad[4] = {{-s, 5, 0, 0xFFFFFFFFu, 0, 1}, {s, 5, 0, 0xFFFFFFFFu, 1, 1},
                                   {s, 5 + s, 0, 0xFFFFFFFFu, 1, 0}, {-s, 5 + s, 0, 0xFFFFFFFFu, 0, 0}};
            const Matrix m = Matrix::RotateY(static_cast<float>(i) * 0.01f) * SceneViewProjection();
            renderer.Submit(world, m.m, Primitive::TriangleFan, 2, quad, kFvfXyzDiffuseTex, sizeof(WorldVertex));
        }
        if (eachDrawAlone) renderer.Finish();
    }
    const std::uint32_t* pixels = renderer.Color();
    return std::vector<std::uint32_t>(pixels, pixels + kWidth * kHeight);
}

TEST(BatchTest, AFrameOfManyBatchesDrawsWhatItsDrawsGiveOneByOne) {
    const std::vector<std::uint32_t> oneByOne = DrawMany(1, true);
    int lit = 0;
    for (std::uint32_t pixel : oneByOne) lit += (pixel & 0x00FFFFFFu) != 0;
    ASSERT_GT(lit, kWidth * kHeight / 4);
    for (int threads : {1, 2, 8}) EXPECT_TRUE(DrawMany(threads, false) == oneByOne) << threads << " threads";
}

} // namespace
