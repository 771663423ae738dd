// A frame larger than one batch is set up in the background while the next
// batch is recorded; it must draw exactly what the same draws give when each
// is drawn on its own before the next one comes.
#include <gtest/gtest.h>

#include <algorithm>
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
// With `changed` >= 0 that draw's colour or matrix differs; `draws` of them.
void SubmitMany(SoftRenderer& renderer, bool eachDrawAlone, int changed = -1, int draws = 20000)
{
    renderer.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f);
    // One texture for every frame: a repeated frame must bind the same.
    static TestTexture checker = CheckerTexture(64, 8, 0xFFE0C080u, 0xFF304060u);
    RasterState world = GroundState();
    world.cull = CullMode::None;
    checker.Bind(world);
    RasterState blended = FadeState();
    const Matrix identity = Matrix::Identity();
    for (int i = 0; i < draws; ++i) {
        const std::uint32_t k = static_cast<std::uint32_t>(i == changed ? i + 1 : i);
        if (i % 2 == 0) {
            RhwVertex quad[4];
            const float x = static_cast<float>((i * 37) % kWidth), y = static_cast<float>((i * 11) % kHeight);
            FadeQuad(quad, x, y, x + 9.0f, y + 7.0f, 0x40000000u | (k * 2654435761u >> 8));
            blended.blend = i % 4 == 0;
            renderer.Submit(blended, identity.m, Primitive::TriangleFan, 2, quad, kFvfXyzRhwDiffuseTex,
                            sizeof(RhwVertex));
        } else {
            const float s = 2.0f + static_cast<float>(i % 7);
            WorldVertex quad[4] = {{-s, 5, 0, 0xFFFFFFFFu, 0, 1},
                                   {s, 5, 0, 0xFFFFFFFFu, 1, 1},
                                   {s, 5 + s, 0, 0xFFFFFFFFu, 1, 0},
                                   {-s, 5 + s, 0, 0xFFFFFFFFu, 0, 0}};
            const Matrix m = Matrix::RotateY(static_cast<float>(k) * 0.01f) * SceneViewProjection();
            renderer.Submit(world, m.m, Primitive::TriangleFan, 2, quad, kFvfXyzDiffuseTex, sizeof(WorldVertex));
        }
        if (eachDrawAlone)
            renderer.Finish();
    }
}

std::vector<std::uint32_t> Pixels(const SoftRenderer& renderer)
{
    const std::uint32_t* pixels = renderer.Color();
    return std::vector<std::uint32_t>(pixels, pixels + kWidth * kHeight);
}

// About 40,000 triangles: more than a batch holds. Draws alternate between
// blended screen-space quads and depth-tested textured quads in the world,
// each with its own colour or matrix, so that every draw names a state and
// a matrix of its own batch.
std::vector<std::uint32_t> DrawMany(int threads, bool eachDrawAlone, int changed = -1, int draws = 20000)
{
    SoftRenderer renderer(threads);
    EXPECT_TRUE(renderer.Resize(kWidth, kHeight));
    SubmitMany(renderer, eachDrawAlone, changed, draws);
    return Pixels(renderer);
}

TEST(BatchTest, AFrameOfManyBatchesDrawsWhatItsDrawsGiveOneByOne)
{
    const std::vector<std::uint32_t> oneByOne = DrawMany(1, true);
    int lit = 0;
    for (std::uint32_t pixel : oneByOne)
        lit += (pixel & 0x00FFFFFFu) != 0;
    ASSERT_GT(lit, kWidth * kHeight / 4);
    for (int threads : {1, 2, 8})
        EXPECT_TRUE(DrawMany(threads, false) == oneByOne) << threads << " threads";
}

// A frame of many batches that repeats the last one is not drawn again: a
// pixel changed behind the renderer's back stays. A frame that differs
// anywhere, in its first batch, its last or by a draw less, is drawn whole.
TEST(BatchTest, AFrameOfManyBatchesIsDrawnAgainOnlyWhereItDiffersFromTheLast)
{
    struct Case {
        const char* what;
        int changed;
        int draws;
    } cases[] = {
        {"the same frame", -1, 20000},
        {"the first draw changed", 0, 20000},
        {"the last draw changed, in the second batch", 19999, 20000},
        {"a draw less", -1, 19999},
    };
    const std::vector<std::uint32_t> first = DrawMany(1, false);
    for (const Case& c : cases) {
        SoftRenderer renderer(2);
        ASSERT_TRUE(renderer.Resize(kWidth, kHeight));
        SubmitMany(renderer, false);
        ASSERT_TRUE(Pixels(renderer) == first);
        // The frame's first quad covers pixel 0: drawing the frame again would overwrite the mark.
        const_cast<std::uint32_t*>(renderer.Color())[0] = 0xFF123456u;
        SubmitMany(renderer, false, c.changed, c.draws);
        const std::vector<std::uint32_t> second = Pixels(renderer);
        if (c.changed < 0 && c.draws == 20000) {
            EXPECT_EQ(second[0], 0xFF123456u) << c.what << ": drawn again";
            EXPECT_TRUE(std::equal(second.begin() + 1, second.end(), first.begin() + 1)) << c.what;
        } else {
            EXPECT_TRUE(second == DrawMany(1, false, c.changed, c.draws)) << c.what;
        }
    }
}

} // namespace
