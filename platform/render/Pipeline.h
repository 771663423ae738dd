// The software pipeline's own vocabulary: the compiled drawing state and the
// records that travel from one stage to the next. Each stage file holds one
// step (vertex.cpp, clip.cpp, setup.cpp, raster.cpp, shade.cpp, texture.cpp,
// merge.cpp) and this header is what they pass each other.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/render/Renderer.h"

namespace platform::render {

// For the few small functions every pixel calls: inlining them is most of
// the speed of the pixel loop.
#define QUORIN_HOT inline __attribute__((always_inline))

enum class Compare : std::uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class CullMode : std::uint8_t { None, Clockwise, CounterClockwise };
enum class BlendFactor : std::uint8_t { Zero, One, SrcAlpha, InvSrcAlpha };
enum class StageOp : std::uint8_t { Disable, SelectArg1, SelectArg2, Modulate };
enum class StageArg : std::uint8_t { Diffuse, Texture };
enum class Addressing : std::uint8_t { Wrap, Clamp };

// Everything a primitive's pixels depend on, apart from its vertices.
struct RasterState {
    bool depthTest = true;
    bool depthWrite = true;
    Compare depthCompare = Compare::LessEqual;
    CullMode cull = CullMode::CounterClockwise;
    bool blend = false;
    BlendFactor srcBlend = BlendFactor::One;
    BlendFactor dstBlend = BlendFactor::Zero;
    StageOp colorOp = StageOp::Modulate;
    StageArg colorArg1 = StageArg::Texture;
    StageArg colorArg2 = StageArg::Diffuse;
    StageOp alphaOp = StageOp::SelectArg1;
    StageArg alphaArg1 = StageArg::Texture;
    StageArg alphaArg2 = StageArg::Diffuse;
    Addressing addressU = Addressing::Wrap;
    Addressing addressV = Addressing::Wrap;
    bool mipmapping = false;  // linear mip filter; otherwise level 0 only
    const TextureView* texture = nullptr;  // none reads as opaque white

    bool operator==(const RasterState&) const = default;
};

// Does any pixel of a primitive drawn with this state read the texture?
bool ReadsTexture(const RasterState& state);

struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

// Vertex layout of one draw, decoded from its flexible vertex format.
struct VertexLayout {
    bool pretransformed = false;  // x, y, z, rhw in screen space
    int diffuseOffset = -1;       // byte offset of the A8R8G8B8 colour; -1: none (white)
    int texCoordOffset = -1;      // byte offset of u, v; -1: none
    int stride = 0;

    bool operator==(const VertexLayout&) const = default;
};

// Decodes the formats the pipeline draws; false for anything else.
bool DecodeVertexFormat(std::uint32_t fvf, int stride, VertexLayout& layout);

// Output of vertex processing: homogeneous clip space for transformed
// vertices, screen space with w = 1 / rhw for pre-transformed ones. Colour
// channels are 0..255 as floats so that clipping can blend them.
struct ClipVertex {
    float x, y, z, w;
    float b, g, r, a;
    float u, v;
};

// After clipping and projection: screen position, depth, q = 1 / w, and the
// attributes multiplied by q so that they are affine in screen space.
struct ScreenVertex {
    float x, y, z, q;
    float b, g, r, a;  // times q
    float u, v;        // times q
};

// A screen position snapped to the sub-pixel grid, taken once per vertex:
// every triangle sharing the vertex rasterises with the same integers.
struct FixedPoint {
    std::int32_t x, y;
};

// A strip triangle's inclusive pixel bounds within the clip rectangle, as
// its corners' pixel centres give them: 16 bits hold every pixel of the
// guard band.
struct StripBounds {
    std::int16_t minX, maxX, minY, maxY;
};

// Clipping can add one vertex per plane; the planes are near, far, a
// positive w and the four sides of the guard band.
constexpr int kMaxClippedVertices = 3 + 7;

// An attribute as a plane over the screen: value(x, y) = at + dx * (x - x0) + dy * (y - y0),
// with (x0, y0) the triangle's reference point.
struct Plane {
    float at = 0.0f;
    float dx = 0.0f;
    float dy = 0.0f;
};

// Sub-pixel precision of vertex positions during rasterising.
constexpr int kSubpixelBits = 8;
constexpr int kSubpixelScale = 1 << kSubpixelBits;

// Guard band: screen-space vertices are kept within this many pixels of the
// origin, so that fixed-point edge functions cannot overflow.
constexpr float kGuardBand = 16384.0f;

// A set-up triangle, ready to be rasterised any number of rows at a time.
// Every band reads every triangle's first cache line, to see whether it
// reaches the band's rows and to find its spans; shading then reads the
// second, and the colour planes only where the colour is not flat.
struct alignas(64) Triangle {
    // Inclusive pixel bounds, inside the viewport; where they are one pixel,
    // that pixel's centre is inside the triangle.
    std::int16_t minX, maxX, minY, maxY;
    std::uint16_t state;                  // index into the batch's states
    bool flatColor;                       // the diffuse colour is the same everywhere
    bool perspective;                     // q varies over the triangle
    bool textured;                        // some pixel's colour depends on a texel
    // Edge functions over fixed-point pixel positions, e(X, Y) = a * X + b * Y + c,
    // less 1 on edges that are not top or left, so that a pixel centre is
    // inside where all three are >= 0. `edgeAt` is their value at the centre
    // of pixel (minX, minY); one pixel right adds a * kSubpixelScale, one
    // down b * kSubpixelScale.
    std::int64_t edgeAt[3];
    std::int32_t edgeA[3];
    std::int32_t edgeB[3];
    float x0, y0;                         // reference point of the planes
    Plane z;
    Plane q, u, v;                        // set only when textured or not flat
    std::uint32_t flatArgb;               // the colour when flat
    Plane color[4];                       // b, g, r, a times q; set only when not flat
};
static_assert(offsetof(Triangle, x0) == 64, "bounds and edges fill the first cache line");

// The rows one rasterising job owns: a block of kBandRows rows, `first` to
// `last`. Blocks this small are many more than the threads, which share them
// out evenly however small the part of the screen a batch covers, and most of
// a far tree's triangles fall in one block, whose rows stay in the cache.
constexpr int kBandRows = 16;
struct RowSet {
    int first = 0;
    int last = -1;
};

// The surfaces drawn into.
struct Target {
    std::uint32_t* color = nullptr;
    std::uint16_t* depth = nullptr;
    int width = 0;
    int height = 0;
};

} // namespace platform::render
