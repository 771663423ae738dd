/*
 * Builds small inputs for the software renderer: matrices, screen and world quads, raster states,
 * and textures with their mip chains. A test pairs a quad with the state whose culling suits its
 * corner order, binds a texture into that state, draws, and reads the result with Pixel. Matrices
 * act on row vectors, so products read from left to right. A bound state points into its
 * TestTexture, which must stay in place while the state is used.
 */
#include "tests/support/RenderScenes.h"

#include <cmath>

#include "platform/core/matrix.h"

namespace rendertest {

using namespace platform::render;

Matrix Matrix::Identity()
{
    Matrix r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

// The up direction is fixed at +y, so the eye must differ from the target and must not look
// straight up or down; otherwise a zero length is divided by. From (0, 20, -60) to (0, 15, 0) the
// forward axis is about (0, -0.083, 0.997), and the world origin lands at view depth 61.45.
Matrix Matrix::LookAtLH(float ex, float ey, float ez, float ax, float ay, float az)
{
    auto normalize = [](float v[3]) {
        float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 3; ++i)
            v[i] /= l;
    };
    float z[3] = {ax - ex, ay - ey, az - ez};
    normalize(z);
    float up[3] = {0.0f, 1.0f, 0.0f};
    float x[3] = {up[1] * z[2] - up[2] * z[1], up[2] * z[0] - up[0] * z[2], up[0] * z[1] - up[1] * z[0]};
    normalize(x);
    // Needs no normalizing: z and x are already unit length and at right angles.
    float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    float e[3] = {ex, ey, ez};
    auto dot = [](const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    Matrix r = Identity();
    for (int i = 0; i < 3; ++i) {
        // The axes go into the columns, because a row vector times the matrix takes its dot
        // product with each column.
        r.m[i * 4 + 0] = x[i];
        r.m[i * 4 + 1] = y[i];
        r.m[i * 4 + 2] = z[i];
    }
    r.m[12] = -dot(x, e);
    r.m[13] = -dot(y, e);
    r.m[14] = -dot(z, e);
    return r;
}

// Element 11 copies the view depth into w for the perspective divide. After it, depth is 0 at zn
// and 1 at zf: with 1 and 1000, elements 10 and 14 are about 1.001 and -1.001, which cancel at z =
// 1. zn and zf must differ.
Matrix Matrix::PerspectiveFovLH(float fovY, float aspect, float zn, float zf)
{
    Matrix r{};
    float yScale = 1.0f / std::tan(fovY / 2.0f);
    r.m[0] = yScale / aspect;
    r.m[5] = yScale;
    r.m[10] = zf / (zf - zn);
    r.m[11] = 1.0f;
    r.m[14] = -zn * zf / (zf - zn);
    return r;
}

Matrix Matrix::Scale(float x, float y, float z)
{
    Matrix r = Identity();
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

Matrix Matrix::Translate(float x, float y, float z)
{
    Matrix r = Identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

// A positive quarter turn takes +x to -z.
Matrix Matrix::RotateY(float a)
{
    Matrix r = Identity();
    r.m[0] = std::cos(a);
    r.m[2] = -std::sin(a);
    r.m[8] = std::sin(a);
    r.m[10] = std::cos(a);
    return r;
}

// A positive quarter turn takes +x to +y.
Matrix Matrix::RotateZ(float a)
{
    Matrix r = Identity();
    r.m[0] = std::cos(a);
    r.m[1] = std::sin(a);
    r.m[4] = -std::sin(a);
    r.m[5] = std::cos(a);
    return r;
}

Matrix operator*(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    platform::MultiplyMatrices(a.m, b.m, r.m);
    return r;
}

// The view stands on the left because a row vector meets the left factor first.
Matrix SceneViewProjection()
{
    return Matrix::LookAtLH(0.0f, 20.0f, -60.0f, 0.0f, 15.0f, 0.0f) *
           Matrix::PerspectiveFovLH(0.7853982f, 640.0f / 480.0f, 1.0f, 1000.0f);
}

void FadeQuad(RhwVertex out[4], float x0, float y0, float x1, float y1, std::uint32_t color)
{
    out[0] = {x0, y0, 0.0f, 1.0f, color, 0.0f, 0.0f};
    out[1] = {x0, y1, 0.0f, 1.0f, color, 0.0f, 1.0f};
    out[2] = {x1, y1, 0.0f, 1.0f, color, 1.0f, 1.0f};
    out[3] = {x1, y0, 0.0f, 1.0f, color, 1.0f, 0.0f};
}

// The corners run the opposite way round from FadeQuad's, hence the opposite culling. Here u grows
// down the screen and v grows to the right. `g` is half the side: centre 100 and g 8 span 92 to
// 108.
void ParticleQuad(RhwVertex out[4], float cx, float cy, float g, std::uint32_t color)
{
    out[0] = {cx - g, cy - g, 0.0f, 1.0f, color, 0.0f, 0.0f};
    out[1] = {cx + g, cy - g, 0.0f, 1.0f, color, 0.0f, 1.0f};
    out[2] = {cx + g, cy + g, 0.0f, 1.0f, color, 1.0f, 1.0f};
    out[3] = {cx - g, cy + g, 0.0f, 1.0f, color, 1.0f, 0.0f};
}

// v is 1 along the edge at z = -30 and 0 along the edge at z = 30.
void GroundQuad(WorldVertex out[4])
{
    out[0] = {-30.0f, 0.0f, -30.0f, 0xFFFFFFFFu, 0.0f, 1.0f};
    out[1] = {30.0f, 0.0f, -30.0f, 0xFFFFFFFFu, 1.0f, 1.0f};
    out[2] = {30.0f, 0.0f, 30.0f, 0xFFFFFFFFu, 1.0f, 0.0f};
    out[3] = {-30.0f, 0.0f, 30.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
}

RasterState FadeState()
{
    RasterState s{};
    s.depthTest = true;
    // With Always the depth test passes every pixel, and with writes off the depth buffer is left
    // as it was.
    s.depthCompare = Compare::Always;
    s.depthWrite = false;
    s.cull = CullMode::Clockwise;
    s.blend = true;
    s.srcBlend = BlendFactor::SrcAlpha;
    s.dstBlend = BlendFactor::InvSrcAlpha;
    s.colorOp = StageOp::Modulate;
    s.colorArg1 = StageArg::Texture;
    s.colorArg2 = StageArg::Diffuse;
    s.alphaOp = StageOp::Disable;
    s.mipmapping = true;
    return s;
}

// One and One add the source to what is there, so source alpha does not weigh the result. The rest
// is inherited from FadeState, so changes there reach this state too.
RasterState ParticleState()
{
    RasterState s = FadeState();
    s.cull = CullMode::CounterClockwise;
    s.srcBlend = BlendFactor::One;
    s.dstBlend = BlendFactor::One;
    s.addressU = s.addressV = Addressing::Clamp;
    s.mipmapping = false;
    return s;
}

RasterState GroundState()
{
    RasterState s{};
    s.depthTest = true;
    s.depthWrite = true;
    // LessEqual lets a surface drawn again at the same depth pass.
    s.depthCompare = Compare::LessEqual;
    s.cull = CullMode::Clockwise;
    s.blend = false;
    s.colorOp = StageOp::Modulate;
    s.colorArg1 = StageArg::Texture;
    s.colorArg2 = StageArg::Diffuse;
    s.alphaOp = StageOp::Disable;
    s.mipmapping = true;
    return s;
}

RasterState TreeState()
{
    RasterState s = GroundState();
    s.cull = CullMode::None;
    return s;
}

RasterState SpriteState()
{
    RasterState s{};
    s.depthTest = false;
    s.depthWrite = false;
    s.cull = CullMode::None;
    s.blend = true;
    s.srcBlend = BlendFactor::SrcAlpha;
    s.dstBlend = BlendFactor::InvSrcAlpha;
    s.colorOp = StageOp::Modulate;
    s.colorArg1 = StageArg::Texture;
    s.colorArg2 = StageArg::Diffuse;
    // Unlike the fade and the ground, texture alpha is multiplied by diffuse alpha, so the
    // sprite's own transparency counts in the blend.
    s.alphaOp = StageOp::Modulate;
    s.alphaArg1 = StageArg::Texture;
    s.alphaArg2 = StageArg::Diffuse;
    s.addressU = s.addressV = Addressing::Clamp;
    s.mipmapping = true;
    return s;
}

namespace {

// Each byte is averaged by itself, halves rounded up: 10, 10, 11 and 11 sum to 42, and (42 + 2) /
// 4 gives 11. Four times 255 gives 255, so nothing spills into the next channel.
std::uint32_t Average(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t sum =
            ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF);
        out |= ((sum + 2) / 4) << shift;
    }
    return out;
}

TestTexture WithMips(std::vector<std::uint32_t> top, int width, int height)
{
    TestTexture t;
    t.width = width;
    t.height = height;
    t.levels.push_back(std::move(top));
    // Runs until both sides are 1; the shorter side stays at 1 while the other shrinks: 8 x 2, 4 x
    // 1, 2 x 1, 1 x 1.
    while (width > 1 || height > 1) {
        int w = std::max(1, width / 2), h = std::max(1, height / 2);
        // This reference is valid only until the push_back below, which may move the levels.
        const std::vector<std::uint32_t>& up = t.levels.back();
        std::vector<std::uint32_t> level(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The clamp matters once a side is 1: both samples then fall on texel 0 instead of
                // reading past the row.
                int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
                int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
                level[y * w + x] =
                    Average(up[y0 * width + x0], up[y0 * width + x1], up[y1 * width + x0], up[y1 * width + x1]);
            }
        t.levels.push_back(std::move(level));
        width = w;
        height = h;
    }
    return t;
}

} // namespace

// The state receives the address of this object's own view, which in turn points at the texels.
// Moving or destroying the texture, or changing its levels, calls for another Bind before the
// state is used.
void TestTexture::Bind(RasterState& state)
{
    view = TextureView{};
    int w = width, h = height;
    for (std::size_t i = 0; i < levels.size() && i < static_cast<std::size_t>(kMaxTextureLevels); ++i) {
        // The pitch is in bytes, four a texel. The sizes are halved just as WithMips does, so they
        // fit the stored levels.
        view.levels[i] = TextureLevel{w, h, w * 4, levels[i].data()};
        view.levelCount = static_cast<int>(i) + 1;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    state.texture = &view;
}

TestTexture CheckerTexture(int size, int cell, std::uint32_t a, std::uint32_t b)
{
    std::vector<std::uint32_t> top(static_cast<std::size_t>(size) * size);
    // With cell 4, texel (5, 0) gives 1 + 0, which is odd, so it takes `b`; (5, 5) gives 2 and
    // takes `a`.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            top[y * size + x] = ((x / cell + y / cell) % 2) ? b : a;
    return WithMips(std::move(top), size, size);
}

TestTexture GradientTexture(int width, int height)
{
    std::vector<std::uint32_t> top(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The max keeps a texture one texel wide from dividing by zero. At width 256 red
            // equals x.
            std::uint32_t r = static_cast<std::uint32_t>(x * 255 / std::max(1, width - 1));
            std::uint32_t g = static_cast<std::uint32_t>(y * 255 / std::max(1, height - 1));
            std::uint32_t alpha = static_cast<std::uint32_t>((x + y) * 255 / std::max(1, width + height - 2));
            // Blue repeats modulo 256: at (7, 0) it is 259 & 0xFF, which is 3.
            top[y * width + x] = alpha << 24 | r << 16 | g << 8 | ((x * 37 + y * 11) & 0xFF);
        }
    return WithMips(std::move(top), width, height);
}

// Gives one value, 0x00RRGGBB, with alpha masked off so that comparisons ignore it. x and y are
// not checked and must lie inside the buffer.
std::uint32_t Pixel(const SoftRenderer& renderer, int x, int y)
{
    return renderer.Color()[y * renderer.Width() + x] & 0x00FFFFFFu;
}

} // namespace rendertest
