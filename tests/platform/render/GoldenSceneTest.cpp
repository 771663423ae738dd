// One small scene per feature of the pipeline, compared exactly with its
// stored picture (see GoldenImage.h for rewriting them), and the same
// pictures drawn with one and with eight threads.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/support/GoldenImage.h"
#include "tests/support/RenderScenes.h"

namespace {

using namespace platform::render;
using namespace rendertest;

// The scenes place their screen-space corners by hand for this size, such as the centre at 160,
// 120 in CullScene, and the stored pictures are compared exactly, so a new size needs new
// coordinates and new pictures.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Textures {
    TestTexture checker = CheckerTexture(64, 8, 0xFFE0C080u, 0xFF304060u);
    TestTexture gradient = GradientTexture(32, 32);
};

// The vertices are in screen space already, hence the identity matrix. A fan of n triangles reads
// n + 2 vertices from v.
void Fan(SoftRenderer& r, const RasterState& s, const RhwVertex* v, int triangles)
{
    Matrix identity = Matrix::Identity();
    r.Submit(s, identity.m, Primitive::TriangleFan, triangles, v, kFvfXyzRhwDiffuseTex, sizeof(RhwVertex));
}

void WorldFan(SoftRenderer& r, const RasterState& s, const Matrix& m, const WorldVertex* v, int triangles)
{
    r.Submit(s, m.m, Primitive::TriangleFan, triangles, v, kFvfXyzDiffuseTex, sizeof(WorldVertex));
}

Matrix SmallScreenCamera()
{
    return SceneViewProjection();
}

// Lays a square at height 0, from -extent to extent both ways, with the checker repeated `repeats`
// times along each side. The two mip scenes pass the same 100 and 24, about 8.3 units a repeat, so
// mipmapping is all that differs between them.
void FloorScene(SoftRenderer& r, Textures& t, bool mipmapping, float extent, float repeats)
{
    WorldVertex floor[4] = {{-extent, 0, -extent, 0xFFFFFFFFu, 0, repeats},
                            {extent, 0, -extent, 0xFFFFFFFFu, repeats, repeats},
                            {extent, 0, extent, 0xFFFFFFFFu, repeats, 0},
                            {-extent, 0, extent, 0xFFFFFFFFu, 0, 0}};
    RasterState s = GroundState();
    s.cull = CullMode::None;
    s.mipmapping = mipmapping;
    t.checker.Bind(s);
    WorldFan(r, s, SmallScreenCamera(), floor, 2);
}

void DepthScene(SoftRenderer& r, Textures& t)
{
    // Two upright quads crossing each other at an angle: each hides the
    // other on one side of the crossing line.
    RasterState s = GroundState();
    s.cull = CullMode::None;
    t.checker.Bind(s);
    for (int i = 0; i < 2; ++i) {
        // Half a radian is about 29 degrees; turned that far either way about the y axis, the
        // quads cross along the upright line x = 0, z = 0.
        float a = i == 0 ? 0.5f : -0.5f;
        std::uint32_t tint = i == 0 ? 0xFFFFFFFFu : 0xFF80FF80u;
        WorldVertex quad[4] = {
            {-12, 5, 0, tint, 0, 1}, {12, 5, 0, tint, 1, 1}, {12, 25, 0, tint, 1, 0}, {-12, 25, 0, tint, 0, 0}};
        // Matrices apply from left to right: the quad turns in the world first, then goes through
        // the camera.
        WorldFan(r, s, Matrix::RotateY(a) * SmallScreenCamera(), quad, 2);
    }
}

void CullScene(SoftRenderer& r, CullMode cull)
{
    // Twelve triangles around the centre, every second one wound the other way.
    RasterState s = FadeState();
    s.blend = false;
    s.cull = cull;
    for (int i = 0; i < 12; ++i) {
        // 0.5235988 is a twelfth of a full turn. Each triangle spans only 0.45 of it, which leaves
        // a gap to the next, so neighbours meet only at the centre.
        float a0 = static_cast<float>(i) * 0.5235988f, a1 = a0 + 0.45f;
        // The greys go from 0x14 to 12 * 0x14 = 0xF0, so no channel carries into the next and each
        // triangle can be told by its shade.
        std::uint32_t grey = 0xFF000000u | (0x141414u * static_cast<std::uint32_t>(i + 1));
        RhwVertex tri[3] = {{160, 120, 0, 1, grey, 0, 0},
                            {160 + 100 * std::cos(a0), 120 + 100 * std::sin(a0), 0, 1, grey, 0, 0},
                            {160 + 100 * std::cos(a1), 120 + 100 * std::sin(a1), 0, 1, grey, 0, 0}};
        // Swapping the outer corners turns the winding round but covers the same area, so each
        // culling direction drops one half of the triangles.
        if (i % 2)
            std::swap(tri[1], tri[2]);
        Fan(r, s, tri, 1);
    }
}

void BlendScene(SoftRenderer& r, BlendFactor src, BlendFactor dst, bool blend)
{
    RasterState s = FadeState();
    s.blend = blend;
    s.srcBlend = src;
    s.dstBlend = dst;
    s.cull = CullMode::None;
    const std::uint32_t colours[3] = {0xA0FF4020u, 0x8020FF40u, 0x604080FFu};
    // The quads start at x = 40, 110 and 180 and are 130 wide, so the middle one overlaps both
    // others while the outer two stay apart. The picture thus shows each colour alone and two
    // blends, which depend on the drawing order.
    for (int i = 0; i < 3; ++i) {
        RhwVertex quad[4];
        float x = 40.0f + 70.0f * i, y = 40.0f + 40.0f * (i % 2);
        FadeQuad(quad, x, y, x + 130, y + 120, colours[i]);
        Fan(r, s, quad, 2);
    }
}

void AddressScene(SoftRenderer& r, Textures& t, Addressing mode)
{
    RasterState s = SpriteState();
    s.blend = false;
    s.alphaOp = StageOp::Disable;
    s.addressU = s.addressV = mode;
    t.gradient.Bind(s);
    // Texture coordinates from -1 to 2 span three textures each way: wrapping repeats the gradient
    // three by three, clamping shows it in the middle ninth and stretches its edge texels
    // outwards. The fractional corners keep the edges off whole pixels.
    RhwVertex quad[4] = {{20.3f, 10.6f, 0, 1, 0xFFFFFFFFu, -1, -1},
                         {300.2f, 10.6f, 0, 1, 0xFFFFFFFFu, 2, -1},
                         {300.2f, 230.1f, 0, 1, 0xFFFFFFFFu, 2, 2},
                         {20.3f, 230.1f, 0, 1, 0xFFFFFFFFu, -1, 2}};
    Fan(r, s, quad, 2);
}

void ScreenQuadsScene(SoftRenderer& r, Textures& t)
{
    // What the title step draws over the scene: particles, then the veil.
    FloorScene(r, t, true, 30.0f, 1.0f);
    RasterState particles = ParticleState();
    t.gradient.Bind(particles);
    for (int i = 0; i < 40; ++i) {
        RhwVertex quad[4];
        // k falls from 255 to 60 over the 40 particles and sets both the size, 4 down to about
        // 0.94, and all four colour channels, since the multiplication copies it into every byte.
        std::uint32_t k = static_cast<std::uint32_t>(255 - 5 * i);
        ParticleQuad(quad, 20.0f + 7.3f * i, 60.0f + 50.0f * std::sin(0.4f * i), 4.0f * k / 255.0f, k * 0x01010101u);
        Fan(r, particles, quad, 2);
    }
    RhwVertex veil[4];
    FadeQuad(veil, 0, 0, kWidth, kHeight, 0x70FFFFFFu);
    Fan(r, FadeState(), veil, 2);
}

void TubeScene(SoftRenderer& r, Textures& t)
{
    // A bent tube of eight sides, sphere-mapped from its inward normals, with
    // its flattened black shadow on a floor, as the tree draws its segments.
    FloorScene(r, t, true, 30.0f, 1.0f);
    RasterState s = TreeState();
    t.checker.Bind(s);
    Matrix camera = SmallScreenCamera();
    // Flattens to height 0, then lifts by 0.1. Without the lift the shadow would lie in the plane
    // of the floor, and rounding would decide the depth test between them.
    Matrix shadow = Matrix::Scale(1, 0, 1) * Matrix::Translate(0, 0.1f, 0);
    // Starts at 1 because each strip joins a ring to the one before it.
    for (int ring = 1; ring < 24; ++ring) {
        TubeVertex strip[18], flat[18];
        // Nine pairs of vertices give the 16 triangles of eight sides. The ninth pair takes its
        // angle from k % 8 = 0, so it equals the first exactly and the seam closes without a
        // crack.
        for (int k = 0; k <= 8; ++k) {
            for (int side = 0; side < 2; ++side) {
                int rr = ring - side;
                // The centre line leans over as it rises: ring 0 lies at (-4, 1), ring 23 at about
                // (3.9, 22.3).
                float bend = 0.06f * rr;
                float cx = 8.0f * std::sin(bend) - 4.0f, cy = 1.0f + 1.2f * rr * std::cos(bend * 0.5f);
                float a = static_cast<float>(k % 8) * 0.7853982f;
                float nx = -std::cos(a), nz = std::sin(a);
                // The normal points inwards, so stepping 1.5 against it from the centre gives the
                // surface. The texture coordinates map nx and nz from -1..1 to 0..1.
                TubeVertex v{cx - 1.5f * nx,
                             cy,
                             -1.5f * nz,
                             nx,
                             0,
                             nz,
                             0xFFFFFFFFu,
                             (nx + 1) * 0.5f,
                             (1 - 0.0f) * 0.5f + nz * 0.5f};
                strip[2 * k + side] = v;
                // The shadow vertex keeps its place on the tube, since shadowCamera does the
                // flattening; only its normal, colour and texture coordinates change.
                v.nx = 0;
                v.ny = -1;
                v.nz = 0;
                v.color = 0;
                v.u = v.v = 0;
                flat[2 * k + side] = v;
            }
        }
        r.Submit(s, camera.m, Primitive::TriangleStrip, 16, strip, kFvfXyzNormalDiffuseTex, sizeof(TubeVertex));
        Matrix shadowCamera = shadow * camera;
        r.Submit(s, shadowCamera.m, Primitive::TriangleStrip, 16, flat, kFvfXyzNormalDiffuseTex, sizeof(TubeVertex));
    }
}

// The name picks the stored picture and also ends the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct Scene {
    const char* name;
    std::function<void(SoftRenderer&, Textures&)> draw;
};

const Scene kScenes[] = {
    {"depth", DepthScene},
    {"cull_none", [](SoftRenderer& r, Textures&) { CullScene(r, CullMode::None); }},
    {"cull_cw", [](SoftRenderer& r, Textures&) { CullScene(r, CullMode::Clockwise); }},
    {"cull_ccw", [](SoftRenderer& r, Textures&) { CullScene(r, CullMode::CounterClockwise); }},
    {"blend_alpha",
     [](SoftRenderer& r, Textures&) { BlendScene(r, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, true); }},
    {"blend_additive", [](SoftRenderer& r, Textures&) { BlendScene(r, BlendFactor::One, BlendFactor::One, true); }},
    {"blend_off", [](SoftRenderer& r, Textures&) { BlendScene(r, BlendFactor::One, BlendFactor::Zero, false); }},
    {"address_wrap", [](SoftRenderer& r, Textures& t) { AddressScene(r, t, Addressing::Wrap); }},
    {"address_clamp", [](SoftRenderer& r, Textures& t) { AddressScene(r, t, Addressing::Clamp); }},
    {"mip_linear", [](SoftRenderer& r, Textures& t) { FloorScene(r, t, true, 100.0f, 24.0f); }},
    {"mip_none", [](SoftRenderer& r, Textures& t) { FloorScene(r, t, false, 100.0f, 24.0f); }},
    {"near_plane", [](SoftRenderer& r, Textures& t) { FloorScene(r, t, true, 400.0f, 40.0f); }},
    {"screen_quads", ScreenQuadsScene},
    {"tube", TubeScene},
};

// Builds a new renderer and new textures on each call, so no scene depends on an earlier one. The
// pixels are copied out because they belong to the renderer, which goes at the end.
Image Render(const Scene& scene, int threads)
{
    SoftRenderer renderer(threads);
    EXPECT_TRUE(renderer.Resize(kWidth, kHeight));
    renderer.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f);
    Textures textures;
    scene.draw(renderer, textures);
    Image image;
    image.width = kWidth;
    image.height = kHeight;
    const std::uint32_t* pixels = renderer.Color();
    image.pixels.assign(pixels, pixels + kWidth * kHeight);
    return image;
}

class GoldenSceneTest : public ::testing::TestWithParam<Scene> {};

TEST_P(GoldenSceneTest, MatchesStoredPicture)
{
    // MatchGolden answers with an empty string for a match; any other text is printed by the
    // failed check.
    EXPECT_EQ(MatchGolden(GetParam().name, Render(GetParam(), 1)), "");
}

TEST_P(GoldenSceneTest, EightThreadsDrawTheSamePixelsAsOne)
{
    Image one = Render(GetParam(), 1);
    Image eight = Render(GetParam(), 8);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the pixel vectors. No stored
    // picture is involved, so rewriting the pictures cannot hide a difference between thread
    // counts.
    EXPECT_TRUE(one.pixels == eight.pixels);
}

INSTANTIATE_TEST_SUITE_P(Scenes, GoldenSceneTest, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

} // namespace
