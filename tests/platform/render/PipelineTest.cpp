// The pipeline's drawing rules, checked against values worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "platform/render/stages.h"
#include "tests/support/RandomStream.h"
#include "tests/support/RenderScenes.h"

namespace {

using namespace platform::render;
using namespace rendertest;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr DWORD kClearAll = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;

class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(renderer.Resize(kWidth, kHeight));
        renderer.Clear(kClearAll, 0xFF000000u, 1.0f);
    }

    void DrawFan(const RasterState& state, const RhwVertex* v, int triangles)
    {
        renderer.Submit(state, identity.m, Primitive::TriangleFan, triangles, v, kFvfXyzRhwDiffuseTex,
                        sizeof(RhwVertex));
    }

    int CountPixels(std::uint32_t rgb)
    {
        renderer.Finish();
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += Pixel(renderer, x, y) == rgb;
        return n;
    }

    std::set<std::uint32_t> DistinctPixels()
    {
        renderer.Finish();
        std::set<std::uint32_t> values;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                values.insert(Pixel(renderer, x, y));
        return values;
    }

    RasterState Additive()
    {
        RasterState s = ParticleState();
        s.cull = CullMode::None;
        return s;
    }

    SoftRenderer renderer{1};
    Matrix identity = Matrix::Identity();
};

TEST_F(PipelineTest, WhiteQuadAtOpacityOverBlackGivesExactlyThatOpacity)
{
    for (std::uint32_t a : {0u, 1u, 2u, 5u, 127u, 128u, 252u, 254u, 255u}) {
        renderer.Clear(kClearAll, 0xFF000000u, 1.0f);
        RhwVertex quad[4];
        FadeQuad(quad, 0, 0, kWidth, kHeight, a << 24 | 0x00FFFFFFu);
        DrawFan(FadeState(), quad, 2);
        EXPECT_EQ(CountPixels(a * 0x010101u), kWidth * kHeight) << "opacity " << a;
    }
}

TEST_F(PipelineTest, WhiteQuadAtAnyOpacityOverWhiteStaysWhite)
{
    renderer.Clear(kClearAll, 0xFFFFFFFFu, 1.0f);
    RhwVertex quad[4];
    FadeQuad(quad, 0, 0, kWidth, kHeight, 0x80FFFFFFu);
    DrawFan(FadeState(), quad, 2);
    EXPECT_EQ(CountPixels(0xFFFFFF), kWidth * kHeight);
}

TEST_F(PipelineTest, FullScreenQuadCoversEveryPixelExactlyOnce)
{
    RhwVertex quad[4];
    FadeQuad(quad, 0, 0, kWidth, kHeight, 0x01010101u);
    DrawFan(Additive(), quad, 2);
    EXPECT_EQ(CountPixels(0x010101), kWidth * kHeight);
}

// Pixel centres sit on integers: a quad's edges at .5 take the pixels whose
// centres are inside, and an edge through centres takes them only when it is
// a top or left edge.
TEST_F(PipelineTest, QuadsFollowPixelCentresAndTopLeftRule)
{
    struct Case {
        float x0, y0, x1, y1;
        int left, top, right, bottom; // inclusive pixel bounds drawn
    } cases[] = {
        {10.0f, 20.0f, 14.0f, 23.0f, 10, 20, 13, 22},
        {9.5f, 19.5f, 13.5f, 22.5f, 10, 20, 13, 22},
        {9.6f, 19.4f, 13.4f, 22.6f, 10, 20, 13, 22},
        {10.2f, 20.2f, 10.8f, 20.8f, 0, 0, -1, -1}, // holds no centre
    };
    for (const Case& c : cases) {
        renderer.Clear(kClearAll, 0xFF000000u, 1.0f);
        RhwVertex quad[4];
        FadeQuad(quad, c.x0, c.y0, c.x1, c.y1, 0x01010101u);
        DrawFan(Additive(), quad, 2);
        renderer.Finish();
        for (int y = 15; y < 30; ++y)
            for (int x = 5; x < 20; ++x) {
                bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                ASSERT_EQ(Pixel(renderer, x, y), inside ? 0x010101u : 0u)
                    << "quad (" << c.x0 << ", " << c.y0 << ")-(" << c.x1 << ", " << c.y1 << ") at " << x << ", " << y;
            }
    }
}

TEST_F(PipelineTest, TrianglesSharingEdgesLeaveNoGapAndNoDoubleBlend)
{
    // A disc of sixteen thin triangles around a centre off the pixel grid,
    // and a slanted quad split along its diagonal.
    RhwVertex fan[18];
    fan[0] = {320.3f, 240.7f, 0.0f, 1.0f, 0x01010101u, 0.0f, 0.0f};
    for (int i = 0; i <= 16; ++i) {
        float a = static_cast<float>(i) * 6.2831853f / 16.0f;
        fan[i + 1] = {320.3f + 100.0f * std::cos(a), 240.7f + 90.0f * std::sin(a), 0.0f, 1.0f, 0x01010101u, 0, 0};
    }
    fan[17] = fan[1];
    DrawFan(Additive(), fan, 16);
    RhwVertex slanted[4] = {{20.25f, 30.5f, 0, 1, 0x01010101u, 0, 0},
                            {180.75f, 50.125f, 0, 1, 0x01010101u, 0, 0},
                            {150.5f, 200.875f, 0, 1, 0x01010101u, 0, 0},
                            {40.125f, 170.25f, 0, 1, 0x01010101u, 0, 0}};
    DrawFan(Additive(), slanted, 2);
    EXPECT_EQ(DistinctPixels(), (std::set<std::uint32_t>{0, 0x010101}));
    // Every pixel well inside the disc is covered.
    for (int y = 160; y < 320; ++y)
        for (int x = 240; x < 400; ++x) {
            float dx = (x - 320.3f) / 100.0f, dy = (y - 240.7f) / 90.0f;
            if (dx * dx + dy * dy < 0.9f) {
                ASSERT_EQ(Pixel(renderer, x, y), 0x010101u) << x << ", " << y;
            }
        }
}

// The windings the system draws, each under the cull mode it is drawn with:
// the fade quad and ground fans under clockwise culling, the particles' fan
// under counter-clockwise culling, the tree's strips without culling.
TEST_F(PipelineTest, SystemPrimitivesSurviveTheirOwnCullModes)
{
    RhwVertex fade[4];
    FadeQuad(fade, 0, 0, kWidth, kHeight, 0xFFFFFFFFu);
    RhwVertex particle[4];
    ParticleQuad(particle, 100, 100, 4, 0xFFFFFFFFu);
    WorldVertex ground[4];
    GroundQuad(ground);
    Matrix viewProjection = SceneViewProjection();

    auto fadeDrawn = [&](CullMode cull) {
        renderer.Clear(kClearAll, 0xFF000000u, 1.0f);
        RasterState s = FadeState();
        s.cull = cull;
        DrawFan(s, fade, 2);
        return CountPixels(0xFFFFFF);
    };
    EXPECT_EQ(fadeDrawn(CullMode::Clockwise), kWidth * kHeight);
    EXPECT_EQ(fadeDrawn(CullMode::CounterClockwise), 0);

    auto particleDrawn = [&](CullMode cull) {
        renderer.Clear(kClearAll, 0xFF000000u, 1.0f);
        RasterState s = ParticleState();
        s.cull = cull;
        DrawFan(s, particle, 2);
        return CountPixels(0xFFFFFF);
    };
    EXPECT_EQ(particleDrawn(CullMode::CounterClockwise), 64);
    EXPECT_EQ(particleDrawn(CullMode::Clockwise), 0);

    auto groundDrawn = [&](CullMode cull) {
        renderer.Clear(kClearAll, 0xFF000000u, 1.0f);
        RasterState s = GroundState();
        s.cull = cull;
        renderer.Submit(s, viewProjection.m, Primitive::TriangleFan, 2, ground, kFvfXyzDiffuseTex, sizeof(WorldVertex));
        return CountPixels(0xFFFFFF);
    };
    EXPECT_GT(groundDrawn(CullMode::Clockwise), kWidth * kHeight / 4);
    EXPECT_EQ(groundDrawn(CullMode::CounterClockwise), 0);

    // A strip of four triangles in both orientations: all four are drawn
    // without culling, and one orientation's are all culled by each mode.
    TubeVertex strip[6];
    for (int i = 0; i < 6; ++i) {
        float x = static_cast<float>(i / 2) * 2.0f - 2.0f;
        float y = 15.0f + ((i % 2) ? 3.0f : 0.0f);
        strip[i] = {x, y, 0.0f, 0.0f, 0.0f, -1.0f, 0xFFFFFFFFu, 0.5f, 0.5f};
    }
    TubeVertex reversed[6];
    for (int i = 0; i < 6; ++i)
        reversed[i] = strip[i % 2 ? i - 1 : i + 1];
    auto stripDrawn = [&](const TubeVertex* v, CullMode cull) {
        renderer.Clear(kClearAll, 0xFF000000u, 1.0f);
        RasterState s = TreeState();
        s.cull = cull;
        renderer.Submit(s, viewProjection.m, Primitive::TriangleStrip, 4, v, kFvfXyzNormalDiffuseTex,
                        sizeof(TubeVertex));
        return CountPixels(0xFFFFFF);
    };
    int full = stripDrawn(strip, CullMode::None);
    EXPECT_GT(full, 0);
    EXPECT_EQ(stripDrawn(reversed, CullMode::None), full);
    EXPECT_EQ(stripDrawn(strip, CullMode::Clockwise) + stripDrawn(strip, CullMode::CounterClockwise), full);
    EXPECT_EQ(stripDrawn(strip, CullMode::Clockwise), stripDrawn(reversed, CullMode::CounterClockwise));
}

TEST_F(PipelineTest, DepthHidesWhatIsBehindAndAlwaysDoesNot)
{
    auto quadAt = [](float z, std::uint32_t color, RhwVertex out[4]) {
        FadeQuad(out, 100, 100, 200, 200, color);
        for (int i = 0; i < 4; ++i)
            out[i].z = z;
    };
    RasterState s = FadeState();
    s.blend = false;
    s.depthWrite = true;
    RhwVertex nearRed[4], farGreen[4];
    quadAt(0.25f, 0xFFFF0000u, nearRed);
    quadAt(0.75f, 0xFF00FF00u, farGreen);

    s.depthCompare = Compare::LessEqual;
    DrawFan(s, nearRed, 2);
    DrawFan(s, farGreen, 2);
    EXPECT_EQ(CountPixels(0xFF0000), 100 * 100);

    s.depthCompare = Compare::Always;
    DrawFan(s, farGreen, 2);
    EXPECT_EQ(CountPixels(0x00FF00), 100 * 100);

    // The same depth passes LESSEQUAL again: drawn twice, the last one shows.
    s.depthCompare = Compare::LessEqual;
    quadAt(0.75f, 0xFF0000FFu, farGreen);
    DrawFan(s, farGreen, 2);
    EXPECT_EQ(CountPixels(0x0000FF), 100 * 100);
}

TEST_F(PipelineTest, DepthWriteOffLeavesTheDepthBuffer)
{
    RasterState s = FadeState();
    s.blend = false;
    s.depthCompare = Compare::LessEqual;
    s.depthWrite = false;
    RhwVertex quad[4];
    FadeQuad(quad, 0, 0, 50, 50, 0xFFFF0000u);
    DrawFan(s, quad, 2);
    renderer.Finish();
    EXPECT_EQ(renderer.Depth()[10 * kWidth + 10], 0xFFFF);
    EXPECT_EQ(Pixel(renderer, 10, 10), 0xFF0000u);
}

TEST_F(PipelineTest, UnitTexelQuadReproducesItsTexelsExactly)
{
    TestTexture texture = GradientTexture(64, 32);
    RasterState s = SpriteState();
    s.blend = false;
    texture.Bind(s);
    // Corners half a pixel up and left of the position put every texel
    // centre on a pixel centre.
    RhwVertex quad[4] = {{99.5f, 49.5f, 0, 1, 0xFFFFFFFFu, 0, 0},
                         {163.5f, 49.5f, 0, 1, 0xFFFFFFFFu, 1, 0},
                         {163.5f, 81.5f, 0, 1, 0xFFFFFFFFu, 1, 1},
                         {99.5f, 81.5f, 0, 1, 0xFFFFFFFFu, 0, 1}};
    DrawFan(s, quad, 2);
    renderer.Finish();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(Pixel(renderer, 100 + x, 50 + y), texture.levels[0][y * 64 + x] & 0x00FFFFFFu) << x << ", " << y;
    EXPECT_EQ(Pixel(renderer, 99, 50), 0u);
    EXPECT_EQ(Pixel(renderer, 164, 50), 0u);
}

TEST_F(PipelineTest, MissingTextureReadsAsWhite)
{
    RasterState s = SpriteState();
    s.blend = false;
    RhwVertex quad[4];
    FadeQuad(quad, 0, 0, 10, 10, 0xFF336699u);
    DrawFan(s, quad, 2);
    EXPECT_EQ(CountPixels(0x336699), 100);
}

TEST_F(PipelineTest, TextureModulatesDiffuseAndSelectsAlpha)
{
    // A single texel (200, 100, 50) with alpha 128, modulated by a grey
    // diffuse of 128: 200 * 128 / 255 = 100.4, 100 * 128 / 255 = 50.2, 50 * 128 / 255 = 25.1.
    std::uint32_t texel = 0x80C86432u;
    TextureView view{1, {TextureLevel{1, 1, 4, &texel}}};
    RasterState s = SpriteState();
    s.blend = false;
    s.texture = &view;
    RhwVertex quad[4];
    FadeQuad(quad, 0, 0, 4, 4, 0xFF808080u);
    DrawFan(s, quad, 2);
    EXPECT_EQ(CountPixels(0x643219), 16);

    // Alpha from the texture alone over a blue background: 200 * 128 / 255
    // = 100.4, 50 * 128 / 255 + 255 * 127 / 255 = 152.1.
    renderer.Clear(kClearAll, 0xFF0000FFu, 1.0f);
    s = SpriteState();
    s.alphaOp = StageOp::SelectArg1;
    s.texture = &view;
    FadeQuad(quad, 0, 0, 4, 4, 0xFFFFFFFFu);
    DrawFan(s, quad, 2);
    EXPECT_EQ(CountPixels(0x643298), 16);
}

TEST_F(PipelineTest, QuadCrossingTheEyePlaneDrawsOnlyWhatIsInFront)
{
    // A floor reaching far behind the eye: below the horizon everything is
    // floor, above it nothing; projecting the points behind the eye without
    // clipping would fold the floor over the sky.
    WorldVertex floor[4] = {{-500, 0, -500, 0xFFFFFFFFu, 0, 0},
                            {500, 0, -500, 0xFFFFFFFFu, 1, 0},
                            {500, 0, 500, 0xFFFFFFFFu, 1, 1},
                            {-500, 0, 500, 0xFFFFFFFFu, 0, 1}};
    RasterState s = GroundState();
    s.cull = CullMode::None;
    Matrix viewProjection = SceneViewProjection();
    renderer.Submit(s, viewProjection.m, Primitive::TriangleFan, 2, floor, kFvfXyzDiffuseTex, sizeof(WorldVertex));
    renderer.Finish();
    // The eye, 20 up, looks 4.76 degrees down with a 22.5-degree half field;
    // the far edge, 560 ahead, is 2.05 degrees down: tan(2.71) / tan(22.5)
    // of the half height above the centre, row 212.6.
    for (int x = 0; x < kWidth; x += 7) {
        for (int y = 0; y < 212; ++y)
            ASSERT_EQ(Pixel(renderer, x, y), 0u) << x << ", " << y;
        for (int y = 214; y < kHeight; ++y)
            ASSERT_EQ(Pixel(renderer, x, y), 0xFFFFFFu) << x << ", " << y;
    }
}

TEST_F(PipelineTest, GuardBandKeepsHugeScreenTrianglesWhole)
{
    RhwVertex quad[4];
    FadeQuad(quad, -1.0e6f, -1.0e6f, 1.0e6f, 1.0e6f, 0x01010101u);
    DrawFan(Additive(), quad, 2);
    EXPECT_EQ(CountPixels(0x010101), kWidth * kHeight);
}

TEST_F(PipelineTest, ViewportLimitsDrawingAndClearing)
{
    renderer.SetViewport(Viewport{100, 50, 200, 100, 0.0f, 1.0f});
    renderer.Clear(D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f);
    EXPECT_EQ(CountPixels(0x0000FF), 200 * 100);
    RhwVertex quad[4];
    FadeQuad(quad, 0, 0, kWidth, kHeight, 0x01010101u);
    DrawFan(Additive(), quad, 2);
    EXPECT_EQ(CountPixels(0x0101FF), 200 * 100);
}

} // namespace

namespace {

// What is dropped unclipped must be what clipping would cut to nothing: all
// corners outside the first plane it cuts by, and nothing else.
TEST(ClipCodes, ATriangleIsDroppedOnlyWhenClippingWouldLeaveNothing)
{
    constexpr unsigned kNear = 1, kFar = 2, kLeft = 8, kBottom = 64, kNaN = platform::render::kNeedsClipping;
    struct Case {
        unsigned a, b, c;
        bool away;
    } cases[] = {
        {kNear | kNaN, kNear | kNaN, kNear | kNaN, true},       // behind the eye
        {kFar | kNaN, kFar | kNaN, kFar | kNaN, true},          // beyond the far plane
        {kLeft | kNaN, kLeft | kNaN, kLeft | kNaN, true},       // beyond the guard band
        {kNear | kNaN, kNear | kNaN, 0, false},                 // reaching in front
        {kNear | kFar | kNaN, kFar | kNaN, kFar | kNaN, false}, // cut by the near plane first
        {kLeft | kNaN, kBottom | kNaN, kLeft | kNaN, false},
        {kNaN, kNear | kNaN, kNear | kNaN, false}, // a corner that is not a number
    };
    for (const Case& k : cases)
        EXPECT_EQ(platform::render::ClippedAway(static_cast<std::uint8_t>(k.a), static_cast<std::uint8_t>(k.b),
                                                static_cast<std::uint8_t>(k.c)),
                  k.away)
            << k.a << " " << k.b << " " << k.c;
}

TEST(ClipCodes, ADrawIsDroppedWhenAllItsVerticesLieBehindTheEyeOrBeyondTheFarPlane)
{
    using platform::render::DrawClippedAway;
    platform::render::VertexLayout layout;
    ASSERT_TRUE(
        platform::render::DecodeVertexFormat(rendertest::kFvfXyzDiffuseTex, sizeof(rendertest::WorldVertex), layout));
    // z in clip space is the vertex's z, w is 10: in front between 0 and 10.
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 10};
    auto strip = [&](float z0, float z1, float z2, float z3) {
        const rendertest::WorldVertex v[4] = {{0, 0, z0, 0xFFFFFFFFu, 0, 0},
                                              {1, 0, z1, 0xFFFFFFFFu, 0, 0},
                                              {0, 1, z2, 0xFFFFFFFFu, 0, 0},
                                              {1, 1, z3, 0xFFFFFFFFu, 0, 0}};
        return DrawClippedAway(reinterpret_cast<const std::uint8_t*>(v), 4, layout, matrix);
    };
    EXPECT_TRUE(strip(-1, -2, -3, -4));
    EXPECT_TRUE(strip(11, 12, 20, 1e9f));
    EXPECT_FALSE(strip(-1, -2, -3, 5)) << "the last vertex is in front";
    EXPECT_FALSE(strip(-1, -2, 11, 12)) << "behind and beyond: clipping cuts the near plane first";
    EXPECT_FALSE(strip(-1, std::nanf(""), -3, -4));
}

// The strip's triangles told apart eight at a time are exactly those the
// one-at-a-time bounds keep, plus those that need clipping: near-degenerate
// slivers of a far branch around pixel centres, in a clip rectangle that
// cuts some of them off, with a corner now and then outside the guard band.
TEST(StripCandidates, AreTheTrianglesWhosePixelBoundsHoldACentreOrThatNeedClipping)
{
    using namespace platform::render;
    testsupport::RandomStream random(7);
    SetupInput input{};
    input.left = 3;
    input.top = 2;
    input.right = 12;
    input.bottom = 9;
    for (int triangles : {1, 3, 4, 5, 63, 64, 65, 130}) {
        const int corners = triangles + 2;
        std::vector<FixedPoint> snapped(corners + kStripReadAhead);
        std::vector<std::uint8_t> codes(corners + kStripReadAhead);
        // A thin strip wandering over the rectangle and past its edges, its corners
        // less than a pixel from its path, at any sub-pixel offset.
        int pathX = 8 * kSubpixelScale, pathY = 6 * kSubpixelScale;
        for (int i = 0; i < corners; ++i) {
            pathX = std::clamp(pathX + random.Next() % (2 * kSubpixelScale) - kSubpixelScale, 0, 16 * kSubpixelScale);
            pathY = std::clamp(pathY + random.Next() % (2 * kSubpixelScale) - kSubpixelScale, 0, 12 * kSubpixelScale);
            snapped[i] = {pathX + random.Next() % kSubpixelScale - kSubpixelScale / 2,
                          pathY + random.Next() % kSubpixelScale - kSubpixelScale / 2};
            codes[i] = random.Next() % 23 == 0 ? kNeedsClipping : 0;
        }
        std::vector<std::uint64_t> candidates((triangles + 63) / 64);
        std::vector<std::int16_t> cornerPixels(StripCornerPixels(triangles));
        std::vector<StripBounds> stripBounds(StripBoundsRoom(triangles));
        FindStripCandidates(snapped.data(), codes.data(), triangles, input, cornerPixels.data(), stripBounds.data(),
                            candidates.data());
        int kept = 0;
        for (int i = 0; i < triangles; ++i) {
            PixelBounds bounds;
            const bool expected = (codes[i] | codes[i + 1] | codes[i + 2]) != 0 ||
                                  FindPixelBounds(snapped[i], snapped[i + 1], snapped[i + 2], input, bounds);
            const bool marked = (candidates[i / 64] >> (i % 64)) & 1u;
            EXPECT_EQ(marked, expected) << "triangle " << i << " of " << triangles;
            if (marked && (codes[i] | codes[i + 1] | codes[i + 2]) == 0) {
                const StripBounds& found = stripBounds[i];
                EXPECT_EQ(found.minX, bounds.minX) << "triangle " << i << " of " << triangles;
                EXPECT_EQ(found.maxX, bounds.maxX) << "triangle " << i << " of " << triangles;
                EXPECT_EQ(found.minY, bounds.minY) << "triangle " << i << " of " << triangles;
                EXPECT_EQ(found.maxY, bounds.maxY) << "triangle " << i << " of " << triangles;
            }
            kept += marked;
        }
        if (triangles >= 63) {
            EXPECT_GT(kept, 0) << "some of them hold a centre";
            EXPECT_LT(kept, triangles) << "some of them hold none";
        }
        if (triangles % 64 != 0) {
            EXPECT_EQ(candidates.back() >> (triangles % 64), 0u) << "no bit past the strip";
        }
    }
}

} // namespace
