// Vertex records, states and small scenes shared by the renderer's tests and
// benchmark, laid out as the system's own drawers lay them out.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/SoftRenderer.h"

namespace rendertest {

using platform::render::RasterState;
using platform::render::SoftRenderer;

constexpr std::uint32_t kFvfXyzDiffuseTex = 0x142;
constexpr std::uint32_t kFvfXyzRhwDiffuseTex = 0x144;
constexpr std::uint32_t kFvfXyzNormalDiffuseTex = 0x152;

struct RhwVertex {  // 0x144
    float x, y, z, rhw;
    std::uint32_t color;
    float u, v;
};

struct WorldVertex {  // 0x142
    float x, y, z;
    std::uint32_t color;
    float u, v;
};

struct TubeVertex {  // 0x152
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t color;
    float u, v;
};

// A row-major 4 x 4 matrix acting on row vectors.
struct Matrix {
    float m[16];
    static Matrix Identity();
    static Matrix LookAtLH(float ex, float ey, float ez, float ax, float ay, float az);
    static Matrix PerspectiveFovLH(float fovY, float aspect, float zn, float zf);
    static Matrix Scale(float x, float y, float z);
    static Matrix Translate(float x, float y, float z);
    static Matrix RotateY(float radians);
    static Matrix RotateZ(float radians);
};
Matrix operator*(const Matrix& a, const Matrix& b);

// The system's camera: its view and projection for a 640 x 480 screen.
Matrix SceneViewProjection();

// A full-screen-capable quad of the fade's layout: corners (x0, y0), (x0, y1),
// (x1, y1), (x1, y0) as a fan, which the system draws under clockwise culling.
void FadeQuad(RhwVertex out[4], float x0, float y0, float x1, float y1, std::uint32_t color);

// A particle's square: corners in the particles' order, a fan drawn under
// counter-clockwise culling.
void ParticleQuad(RhwVertex out[4], float cx, float cy, float half, std::uint32_t color);

// The ground: 60 x 60 at y = 0, a fan drawn under clockwise culling.
void GroundQuad(WorldVertex out[4]);

// States as the system's drawers leave them.
RasterState FadeState();      // blended, no depth test, no texture
RasterState ParticleState();  // additive, no depth test, clamped, no mips
RasterState GroundState();    // depth tested, textured, wrapped, mips
RasterState TreeState();      // no culling, depth tested, textured, mips
RasterState SpriteState();    // blended, modulate texture and diffuse, clamped

// An A8R8G8B8 texture with its full mip chain, each level the box filter of the one above.
struct TestTexture {
    std::vector<std::vector<std::uint32_t>> levels;
    int width = 0;
    int height = 0;
    platform::render::TextureView view{};
    void Bind(RasterState& state);
};
TestTexture CheckerTexture(int size, int cell, std::uint32_t a, std::uint32_t b);
TestTexture GradientTexture(int width, int height);

// Reads back the back buffer as RGB triples of the given pixel.
std::uint32_t Pixel(const SoftRenderer& renderer, int x, int y);

} // namespace rendertest
