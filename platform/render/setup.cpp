// Triangle setup: from the corners snapped to the sub-pixel grid, the pixel
// bounds, the three edge functions with the top-left fill rule, and the
// planes of depth, q and the attributes over the screen.
#include "platform/render/stages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/lanes.h"

namespace platform::render {

namespace {

struct PlaneBasis {
    double dx1, dy1, dx2, dy2, invArea;

    Plane Fit(float f0, float f1, float f2) const
    {
        double d1 = static_cast<double>(f1) - f0;
        double d2 = static_cast<double>(f2) - f0;
        Plane p;
        p.at = f0;
        p.dx = static_cast<float>((d1 * dy2 - d2 * dy1) * invArea);
        p.dy = static_cast<float>((d2 * dx1 - d1 * dx2) * invArea);
        return p;
    }
};

void Scale(Plane& p, float k)
{
    p.at *= k;
    p.dx *= k;
    p.dy *= k;
}

std::uint32_t PackColor(const ScreenVertex& v)
{
    auto channel = [&](float c) {
        return static_cast<std::uint32_t>(std::clamp(std::nearbyint(c / v.q), 0.0f, 255.0f));
    };
    return channel(v.a) << 24 | channel(v.r) << 16 | channel(v.g) << 8 | channel(v.b);
}

// Triangles of a few pixels' bounds, most of a far branch's, often hold no
// pixel centre at all: finding out now spares their planes and their storage.
constexpr int kSmallBounds = 8;

bool CoversAPixel(const Triangle& t)
{
    int columns = t.maxX - t.minX + 1;
    int rows = t.maxY - t.minY + 1;
    if (columns * rows > kSmallBounds)
        return true;
    // Bounds of one pixel, half of all: its centre is the corner the edges start at.
    if (columns * rows == 1)
        return (t.edgeAt[0] | t.edgeAt[1] | t.edgeAt[2]) >= 0;
    std::int64_t right[3], down[3];
    for (int k = 0; k < 3; ++k) {
        right[k] = static_cast<std::int64_t>(t.edgeA[k]) * kSubpixelScale;
        down[k] = static_cast<std::int64_t>(t.edgeB[k]) * kSubpixelScale;
    }
    std::int64_t row[3] = {t.edgeAt[0], t.edgeAt[1], t.edgeAt[2]};
    for (int y = 0; y < rows; ++y) {
        std::int64_t e[3] = {row[0], row[1], row[2]};
        for (int x = 0; x < columns; ++x) {
            if ((e[0] | e[1] | e[2]) >= 0)
                return true;
            for (int k = 0; k < 3; ++k)
                e[k] += right[k];
        }
        for (int k = 0; k < 3; ++k)
            row[k] += down[k];
    }
    return false;
}

using lanes::I16x8;
using lanes::I32x4;

QUORIN_HOT I16x8 Splat16(int v)
{
    const auto lane = static_cast<std::int16_t>(v);
    return I16x8{lane, lane, lane, lane, lane, lane, lane, lane};
}
QUORIN_HOT I16x8 Min(I16x8 a, I16x8 b)
{
    return a < b ? a : b;
}
QUORIN_HOT I16x8 Max(I16x8 a, I16x8 b)
{
    return a > b ? a : b;
}

// The corner arrays of a strip, each this long: room for every corner, the
// read-ahead and the last group of eight.
int CornerStride(int triangles)
{
    return (triangles + 2 + kStripReadAhead + 7) / 8 * 8;
}

// For every corner the first pixel centre at or right of (below) it and the
// last at or left of (above) it, as FindPixelBounds takes them, one array
// each, eight corners at a time: within the guard band they lie within
// +-16384 and fit 16-bit lanes.
void FindCornerPixels(const FixedPoint* snapped, int corners, int stride, std::int16_t* pixels)
{
    static_assert(sizeof(FixedPoint) == 8);
    for (int k = 0; k < corners; k += 8) {
        const I32x4 xy01 = lanes::Load<I32x4>(snapped + k), xy23 = lanes::Load<I32x4>(snapped + k + 2);
        const I32x4 xy45 = lanes::Load<I32x4>(snapped + k + 4), xy67 = lanes::Load<I32x4>(snapped + k + 6);
        const I32x4 x0 = __builtin_shufflevector(xy01, xy23, 0, 2, 4, 6);
        const I32x4 y0 = __builtin_shufflevector(xy01, xy23, 1, 3, 5, 7);
        const I32x4 x1 = __builtin_shufflevector(xy45, xy67, 0, 2, 4, 6);
        const I32x4 y1 = __builtin_shufflevector(xy45, xy67, 1, 3, 5, 7);
        lanes::Store(pixels + k, lanes::Narrow(FirstCentreFrom(x0), FirstCentreFrom(x1)));
        lanes::Store(pixels + stride + k, lanes::Narrow(LastCentreTo(x0), LastCentreTo(x1)));
        lanes::Store(pixels + 2 * stride + k, lanes::Narrow(FirstCentreFrom(y0), FirstCentreFrom(y1)));
        lanes::Store(pixels + 3 * stride + k, lanes::Narrow(LastCentreTo(y0), LastCentreTo(y1)));
    }
}

// The least and the most of corners i, i + 1 and i + 2 for the eight
// triangles from i on.
QUORIN_HOT I16x8 Least(const std::int16_t* corner)
{
    return Min(Min(lanes::Load<I16x8>(corner), lanes::Load<I16x8>(corner + 1)), lanes::Load<I16x8>(corner + 2));
}
QUORIN_HOT I16x8 Most(const std::int16_t* corner)
{
    return Max(Max(lanes::Load<I16x8>(corner), lanes::Load<I16x8>(corner + 1)), lanes::Load<I16x8>(corner + 2));
}

// Eight triangles' bounds, from four lanes of each side to one record each.
QUORIN_HOT void StoreBounds(I16x8 minX, I16x8 maxX, I16x8 minY, I16x8 maxY, StripBounds* out)
{
    static_assert(sizeof(StripBounds) == 8);
    const I32x4 x03 = lanes::As<I32x4>(__builtin_shufflevector(minX, maxX, 0, 8, 1, 9, 2, 10, 3, 11));
    const I32x4 x47 = lanes::As<I32x4>(__builtin_shufflevector(minX, maxX, 4, 12, 5, 13, 6, 14, 7, 15));
    const I32x4 y03 = lanes::As<I32x4>(__builtin_shufflevector(minY, maxY, 0, 8, 1, 9, 2, 10, 3, 11));
    const I32x4 y47 = lanes::As<I32x4>(__builtin_shufflevector(minY, maxY, 4, 12, 5, 13, 6, 14, 7, 15));
    lanes::Store(out, __builtin_shufflevector(x03, y03, 0, 4, 1, 5));
    lanes::Store(out + 2, __builtin_shufflevector(x03, y03, 2, 6, 3, 7));
    lanes::Store(out + 4, __builtin_shufflevector(x47, y47, 0, 4, 1, 5));
    lanes::Store(out + 6, __builtin_shufflevector(x47, y47, 2, 6, 3, 7));
}

// The eight triangles from `first` on with a corner that needs clipping,
// one bit each: the high bit of a byte is set where the byte is not zero,
// and a multiplication gathers the eight high bits into the top byte.
QUORIN_HOT unsigned NeedClipping(const std::uint8_t* clipCodes, int first)
{
    std::uint64_t codes[3];
    for (int k = 0; k < 3; ++k)
        std::memcpy(&codes[k], clipCodes + first + k, sizeof codes[k]);
    const std::uint64_t any = codes[0] | codes[1] | codes[2];
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t nonZero = (((any & kLow7) + kLow7) | any) & ~kLow7;
    return static_cast<unsigned>(((nonZero >> 7) * 0x0102040810204080ull) >> 56);
}

} // namespace

bool SetupTriangle(const ScreenVertex& v0, const ScreenVertex& in1, const ScreenVertex& in2, FixedPoint p0,
                   FixedPoint p1, FixedPoint p2, const PixelBounds& bounds, const SetupInput& input, Triangle& t)
{
    std::int32_t X[3] = {p0.x, p1.x, p2.x};
    std::int32_t Y[3] = {p0.y, p1.y, p2.y};
    std::int64_t area =
        static_cast<std::int64_t>(X[1] - X[0]) * (Y[2] - Y[0]) - static_cast<std::int64_t>(X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0)
        return false;
    if (input.winding == 0) {
        if (Culled(input.cull, area > 0 ? 1 : -1))
            return false;
    } else if ((area > 0) != (input.winding > 0)) {
        return false;
    }

    // Edges are built on a clockwise (positive) order so that inside is
    // positive. A far tree's triangles come either way round in no order a
    // branch could learn, so the corners are chosen by conditional moves.
    const bool turn = area < 0;
    X[1] = turn ? p2.x : p1.x;
    X[2] = turn ? p1.x : p2.x;
    Y[1] = turn ? p2.y : p1.y;
    Y[2] = turn ? p1.y : p2.y;
    const ScreenVertex* v[3] = {&v0, turn ? &in2 : &in1, turn ? &in1 : &in2};

    t.minX = static_cast<std::int16_t>(bounds.minX);
    t.maxX = static_cast<std::int16_t>(bounds.maxX);
    t.minY = static_cast<std::int16_t>(bounds.minY);
    t.maxY = static_cast<std::int16_t>(bounds.maxY);
    const std::int32_t cornerX = bounds.minX * kSubpixelScale;
    const std::int32_t cornerY = bounds.minY * kSubpixelScale;
    for (int e = 0; e < 3; ++e) {
        int i = e;
        int j = e == 2 ? 0 : e + 1;
        std::int32_t a = Y[i] - Y[j];
        std::int32_t b = X[j] - X[i];
        t.edgeA[e] = a;
        t.edgeB[e] = b;
        // Bitwise, so that no branch guesses at which way the edge runs.
        const int topLeft = (a > 0) | ((a == 0) & (b > 0));
        t.edgeAt[e] = static_cast<std::int64_t>(a) * (cornerX - X[i]) +
                      static_cast<std::int64_t>(b) * (cornerY - Y[i]) - (1 - topLeft);
    }
    if (!CoversAPixel(t))
        return false;

    constexpr double kInvScale = 1.0 / kSubpixelScale;
    t.x0 = static_cast<float>(X[0] * kInvScale);
    t.y0 = static_cast<float>(Y[0] * kInvScale);
    PlaneBasis basis;
    basis.dx1 = (X[1] - X[0]) * kInvScale;
    basis.dy1 = (Y[1] - Y[0]) * kInvScale;
    basis.dx2 = (X[2] - X[0]) * kInvScale;
    basis.dy2 = (Y[2] - Y[0]) * kInvScale;
    basis.invArea = 1.0 / (basis.dx1 * basis.dy2 - basis.dx2 * basis.dy1);

    t.state = input.stateIndex;
    t.flatColor = input.flat;
    t.flatArgb = input.flat ? input.flatArgb : PackColor(*v[0]);
    t.textured = input.textured;
    t.z = basis.Fit(v[0]->z, v[1]->z, v[2]->z);
    // A flat colour without a texel that matters needs depth alone: the
    // tree's shadows, the fade quad.
    t.perspective = false;
    if (!t.textured && input.flat)
        return true;
    t.q = basis.Fit(v[0]->q, v[1]->q, v[2]->q);
    t.perspective = !(v[0]->q == v[1]->q && v[1]->q == v[2]->q);
    t.u = basis.Fit(v[0]->u, v[1]->u, v[2]->u);
    t.v = basis.Fit(v[0]->v, v[1]->v, v[2]->v);
    if (!input.flat) {
        t.color[0] = basis.Fit(v[0]->b, v[1]->b, v[2]->b);
        t.color[1] = basis.Fit(v[0]->g, v[1]->g, v[2]->g);
        t.color[2] = basis.Fit(v[0]->r, v[1]->r, v[2]->r);
        t.color[3] = basis.Fit(v[0]->a, v[1]->a, v[2]->a);
    }
    if (!t.perspective) {
        // With one q everywhere the attributes are affine: divide once here
        // rather than at every pixel.
        float invQ = 1.0f / v[0]->q;
        Scale(t.u, invQ);
        Scale(t.v, invQ);
        if (!input.flat) {
            for (Plane& c : t.color)
                Scale(c, invQ);
        }
    }
    return true;
}

std::size_t StripCornerPixels(int triangles)
{
    return 4 * static_cast<std::size_t>(CornerStride(triangles));
}

std::size_t StripBoundsRoom(int triangles)
{
    return static_cast<std::size_t>(triangles + 7) / 8 * 8;
}

void FindStripCandidates(const FixedPoint* snapped, const std::uint8_t* clipCodes, int triangles,
                         const SetupInput& input, std::int16_t* cornerPixels, StripBounds* bounds,
                         std::uint64_t* candidates)
{
    static_assert(kStripReadAhead >= 7, "the last group's corners and clip codes reach 6 past the strip's end");
    const int stride = CornerStride(triangles);
    FindCornerPixels(snapped, triangles + 2, stride, cornerPixels);
    const std::int16_t* firstX = cornerPixels;
    const std::int16_t* lastX = cornerPixels + stride;
    const std::int16_t* firstY = cornerPixels + 2 * stride;
    const std::int16_t* lastY = cornerPixels + 3 * stride;
    std::fill_n(candidates, (triangles + 63) / 64, std::uint64_t{0});
    for (int first = 0; first < triangles; first += 8) {
        const I16x8 minX = Max(Least(firstX + first), Splat16(input.left));
        const I16x8 maxX = Min(Most(lastX + first), Splat16(input.right));
        const I16x8 minY = Max(Least(firstY + first), Splat16(input.top));
        const I16x8 maxY = Min(Most(lastY + first), Splat16(input.bottom));
        StoreBounds(minX, maxX, minY, maxY, bounds + first);
        unsigned lanes = static_cast<unsigned>(lanes::LaneBits((minX <= maxX) & (minY <= maxY))) |
                         NeedClipping(clipCodes, first);
        if (triangles - first < 8)
            lanes &= (1u << (triangles - first)) - 1;
        candidates[first / 64] |= std::uint64_t{lanes} << (first % 64);
    }
}

} // namespace platform::render
