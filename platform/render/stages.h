// The pipeline's stages, in the order a primitive meets them. Each is
// defined in the file named after it; the hot per-pixel parts of texturing
// and output merging are inline in texture.h and merge.h, for shading.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/render/Pipeline.h"
#include "platform/render/lanes.h"

namespace platform::render {

// state.cpp: the device's states as the pipeline reads them.
RasterState CompileState(const DrawState& state);
Viewport CompileViewport(const D3DVIEWPORT9& viewport);

// vertex.cpp: `matrix` is world x view x projection, 16 floats row by row;
// it is not read for pre-transformed vertices. `argb` receives each vertex's
// diffuse colour as stored (white when the format has none). True when all
// the vertices have one colour.
bool ProcessVertices(const std::uint8_t* data, int count, const VertexLayout& layout, const float* matrix,
                     ClipVertex* out, std::uint32_t* argb);

// vertex.cpp: whether clipping would leave nothing of any triangle of a
// draw of transformed vertices: all its vertices lie outside the first
// clip-space plane any of them lies outside of. Their depth and w are worked
// out as ProcessVertices works them out.
bool DrawClippedAway(const std::uint8_t* data, int count, const VertexLayout& layout, const float* matrix);

// clip.cpp: projects and snaps every vertex of a draw that needs no
// clipping, and gives each its clip code: 0 for one that needs none; a
// triangle of such vertices goes straight to setup.
void ProjectVertices(const ClipVertex* in, int count, bool pretransformed, const Viewport& viewport, ScreenVertex* out,
                     FixedPoint* snapped, std::uint8_t* clipCodes);

// A vertex's clip code has a bit for each plane ClipTriangle cuts by, in the
// order it cuts, set where the vertex lies outside it, and kNeedsClipping for
// a vertex that needs clipping whatever it lies outside of.
constexpr std::uint8_t kNeedsClipping = 0x80;
// Clip space's planes, the first that clipping cuts by: distances below zero are outside.
constexpr float kMinW = 1e-6f;
QUORIN_HOT float NearDistance(const ClipVertex& v)
{
    return v.z;
}
QUORIN_HOT float FarDistance(const ClipVertex& v)
{
    return v.w - v.z;
}
QUORIN_HOT float PositiveWDistance(const ClipVertex& v)
{
    return v.w - kMinW;
}
QUORIN_HOT std::uint8_t ClipSpaceCode(const ClipVertex& v)
{
    return static_cast<std::uint8_t>((NearDistance(v) < 0.0f ? 1 : 0) | (FarDistance(v) < 0.0f ? 2 : 0) |
                                     (PositiveWDistance(v) < 0.0f ? 4 : 0));
}

// The three clip-space planes of a position (x, y, z, w) in lanes 0-2, as
// the two sides of their tests: {z, w, w} against {0, z, kMinW}. The right
// side is z masked into lane 1 over the constants' bits.
struct ClipSpaceSides {
    lanes::F32x4 left, right;
};
QUORIN_HOT ClipSpaceSides ClipSpaceLanes(lanes::F32x4 position)
{
    const lanes::I32x4 z = lanes::As<lanes::I32x4>(__builtin_shufflevector(position, position, 2, 2, 2, 2));
    const lanes::I32x4 constants = lanes::As<lanes::I32x4>(lanes::F32x4{0.0f, 0.0f, kMinW, 0.0f});
    return {__builtin_shufflevector(position, position, 2, 3, 3, 3),
            lanes::As<lanes::F32x4>((z & lanes::I32x4{0, -1, 0, 0}) | constants)};
}

// Given the planes every corner lies outside of (`all`) and those any
// corner does (`any`): whether clipping cuts the corners to nothing, which it
// does when all of them lie outside the first plane it cuts by.
inline bool AllOutsideFirstCut(unsigned all, unsigned any)
{
    return (all & any & (0u - any)) != 0;
}

// A triangle clipping would cut to nothing.
inline bool ClippedAway(std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    return AllOutsideFirstCut(a & b & c & 0x7Fu, (a | b | c) & 0x7Fu);
}

// clip.cpp: clips one triangle against the near and far planes (transformed
// vertices only) and the guard band, and projects and snaps it to the
// viewport. Returns the number of vertices of the resulting convex polygon
// (0 when nothing is left), in the triangle's own winding.
int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, bool pretransformed,
                 const Viewport& viewport, ScreenVertex* out, FixedPoint* snapped);

// setup.cpp: culls and sets up one triangle from its snapped corners and
// their pixel bounds (FindPixelBounds, below). For a piece of a clipped
// polygon `winding` is the polygon's, already past culling, and a piece that
// snapping turned the other way round is a sliver and is dropped; with
// `winding` 0 the triangle's own snapped area decides and is culled here.
// `flat` says that the three original vertices share the colour `flatArgb`.
// False when nothing is drawn.
struct SetupInput {
    std::uint16_t stateIndex;
    // Inclusive pixel rectangle drawn into: the viewport within the target.
    int left, top, right, bottom;
    CullMode cull;
    int winding;
    bool flat;
    std::uint32_t flatArgb;
    bool textured; // TexelMatters for this state and colour
};
// Setup's first step, inline since it is all that half the triangles of a
// far tree need: the inclusive pixel bounds of the snapped corners within
// the clip rectangle. False when they hold no pixel centre.
struct PixelBounds {
    int minX, maxX, minY, maxY;
};
// The smallest pixel centre at or right of (below) a fixed-point
// coordinate, and the largest at or left of (above) one: for one coordinate
// or for lanes of them.
template <typename Fixed>
QUORIN_HOT Fixed FirstCentreFrom(Fixed fixed)
{
    return -((-fixed) >> kSubpixelBits);
}
template <typename Fixed>
QUORIN_HOT Fixed LastCentreTo(Fixed fixed)
{
    return fixed >> kSubpixelBits;
}
inline bool FindPixelBounds(const FixedPoint& p0, const FixedPoint& p1, const FixedPoint& p2, const SetupInput& input,
                            PixelBounds& b)
{
    auto min3 = [](std::int32_t a, std::int32_t b, std::int32_t c) {
        return a < b ? (a < c ? a : c) : (b < c ? b : c);
    };
    auto max3 = [](std::int32_t a, std::int32_t b, std::int32_t c) {
        return a > b ? (a > c ? a : c) : (b > c ? b : c);
    };
    b.minX = std::max(input.left, FirstCentreFrom(min3(p0.x, p1.x, p2.x)));
    b.maxX = std::min(input.right, LastCentreTo(max3(p0.x, p1.x, p2.x)));
    b.minY = std::max(input.top, FirstCentreFrom(min3(p0.y, p1.y, p2.y)));
    b.maxY = std::min(input.bottom, LastCentreTo(max3(p0.y, p1.y, p2.y)));
    return b.minX <= b.maxX && b.minY <= b.maxY;
}
// setup.cpp: sets a bit in `candidates` (64 triangles a word, from bit 0)
// for each triangle of a strip (triangle i has corners i, i + 1 and i + 2)
// that may draw: one with a corner that needs clipping, or whose pixel
// bounds (FindPixelBounds) hold a pixel centre. The others, most of a far
// tree's, draw nothing. Eight corners and eight triangles are taken at a
// time, so `snapped` and `clipCodes` are read up to kStripReadAhead entries
// past the strip's last corner (which need not hold anything), and
// `cornerPixels` is room for StripCornerPixels(triangles) values, each
// corner's pixel centres. `bounds` receives every triangle's pixel bounds,
// FindPixelBounds' own where they hold a pixel centre, and has room for
// StripBoundsRoom(triangles) of them.
constexpr int kStripReadAhead = 8;
std::size_t StripCornerPixels(int triangles);
std::size_t StripBoundsRoom(int triangles);
void FindStripCandidates(const FixedPoint* snapped, const std::uint8_t* clipCodes, int triangles,
                         const SetupInput& input, std::int16_t* cornerPixels, StripBounds* bounds,
                         std::uint64_t* candidates);
bool SetupTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2, FixedPoint p0, FixedPoint p1,
                   FixedPoint p2, const PixelBounds& bounds, const SetupInput& input, Triangle& out);

// Screen-space area sign of a projected polygon: +1 clockwise on screen
// (y down), -1 counter-clockwise, 0 degenerate.
int Winding(const ScreenVertex* polygon, int count);
// Inline: setup asks it of every triangle.
inline bool Culled(CullMode cull, int winding)
{
    if (winding == 0)
        return true;
    if (cull == CullMode::Clockwise)
        return winding > 0;
    if (cull == CullMode::CounterClockwise)
        return winding < 0;
    return false;
}

// raster.cpp: drawing the rows of a set-up triangle that belong to `rows`.
void RasterTriangle(const Triangle& triangle, const RasterState& state, RowSet rows, const Target& target);

// shade.cpp: whether a triangle's pixels read its texture at all, and what
// fills the span [xBegin, xEnd] of row y of a triangle drawn with a state
// (shade.h chooses one, a pixel or four pixels at a time).
bool TexelMatters(const RasterState& state, bool flat, std::uint32_t flatArgb);
using SpanShader = void (*)(const Triangle& triangle, const RasterState& state, int y, int xBegin, int xEnd,
                            const Target& target);

// merge.cpp: fills the rows [rowBegin, rowEnd) of the viewport.
void ClearRows(const Target& target, const Viewport& viewport, int rowBegin, int rowEnd, bool color, std::uint32_t argb,
               bool depth, float z);

} // namespace platform::render
