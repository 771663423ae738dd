// Clipping: transformed triangles are cut by the near plane (z >= 0), the
// far plane (z <= w) and w > 0 in clip space, then projected; every triangle
// is then cut to the guard band in screen space, where the attributes times q
// are affine and can be interpolated linearly.
#include "platform/render/stages.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "platform/render/lanes.h"

namespace platform::render {

namespace {

// A screen position's x and y in two lanes.
using F32x2 = float __attribute__((vector_size(8)));
using I32x2 = std::int32_t __attribute__((vector_size(8)));

template <typename Vertex>
Vertex Lerp(const Vertex& from, const Vertex& to, float t)
{
    constexpr int kFloats = sizeof(Vertex) / sizeof(float);
    static_assert(kFloats * sizeof(float) == sizeof(Vertex));
    const float* a = reinterpret_cast<const float*>(&from);
    const float* b = reinterpret_cast<const float*>(&to);
    Vertex out;
    float* o = reinterpret_cast<float*>(&out);
    for (int i = 0; i < kFloats; ++i)
        o[i] = a[i] + (b[i] - a[i]) * t;
    return out;
}

// One Sutherland-Hodgman pass against the half-space distance(v) >= 0. The
// intersection is always computed from the inside vertex toward the outside
// one, so that two triangles sharing a cut edge get the same new vertex.
template <typename Vertex, typename Distance>
int ClipAgainst(const Vertex* in, int count, Vertex* out, Distance distance)
{
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const Vertex& cur = in[i];
        const Vertex& next = in[(i + 1) % count];
        float dc = distance(cur);
        float dn = distance(next);
        if (dc >= 0.0f)
            out[n++] = cur;
        if ((dc >= 0.0f) != (dn >= 0.0f)) {
            out[n++] = dc >= 0.0f ? Lerp(cur, next, dc / (dc - dn)) : Lerp(next, cur, dn / (dn - dc));
        }
    }
    return n;
}

template <typename Vertex, typename Distance>
int ClipPass(Vertex* polygon, int count, Vertex* scratch, Distance distance)
{
    bool anyOutside = false;
    for (int i = 0; i < count; ++i)
        anyOutside |= distance(polygon[i]) < 0.0f;
    if (!anyOutside)
        return count;
    int n = ClipAgainst(polygon, count, scratch, distance);
    for (int i = 0; i < n; ++i)
        polygon[i] = scratch[i];
    return n;
}

// Pre-transformed vertices are in screen space already, with rhw as q.
QUORIN_HOT ScreenVertex PassThrough(const ClipVertex& v)
{
    ScreenVertex s;
    s.x = v.x;
    s.y = v.y;
    s.z = v.z;
    s.q = v.w;
    s.b = v.b * s.q;
    s.g = v.g * s.q;
    s.r = v.r * s.q;
    s.a = v.a * s.q;
    s.u = v.u * s.q;
    s.v = v.v * s.q;
    return s;
}

// Clip space to the viewport, x, y, z and w in four lanes at once: x and y
// take (p * q + 1) * 0.5 * size + origin with y's sign turned first, z takes
// (p * q + -0) * 1 * range + minZ, where adding negative zero and multiplying
// by one change no value; the attributes are multiplied by q = 1 / w.
struct VectorProjection {
    using F32x4 = lanes::F32x4;
    using I32x4 = lanes::I32x4;
    I32x4 flip;
    F32x4 offset, half, scale, origin;

    explicit VectorProjection(const Viewport& vp)
        : flip{0, static_cast<std::int32_t>(0x80000000u), 0, 0}, offset{1.0f, 1.0f, -0.0f, -0.0f},
          half{0.5f, 0.5f, 1.0f, 1.0f}, scale{static_cast<float>(vp.width), static_cast<float>(vp.height),
                                              vp.maxZ - vp.minZ, 1.0f},
          origin{static_cast<float>(vp.x), static_cast<float>(vp.y), vp.minZ, 0.0f}
    {
    }

    QUORIN_HOT void Apply(const ClipVertex& v, ScreenVertex& s) const
    {
        static_assert(offsetof(ScreenVertex, q) == 12 && offsetof(ScreenVertex, b) == 16 &&
                      offsetof(ClipVertex, w) == 12 && offsetof(ClipVertex, b) == 16);
        float q = 1.0f / v.w;
        F32x4 p = lanes::As<F32x4>(lanes::As<I32x4>(lanes::Load<F32x4>(&v.x) * q) ^ flip);
        lanes::Store(&s.x, (p + offset) * half * scale + origin);
        s.q = q;
        lanes::Store(&s.b, lanes::Load<F32x4>(&v.b) * q);
        s.u = v.u * q;
        s.v = v.v * q;
    }
};

QUORIN_HOT void ProjectVertex(const ClipVertex& v, bool pretransformed, const VectorProjection& projection,
                              ScreenVertex& out)
{
    if (pretransformed)
        out = PassThrough(v);
    else
        projection.Apply(v, out);
}

// z >= 0, z <= w and w >= kMinW, false for NaN as each is, in three lanes at once.
QUORIN_HOT bool InsideClipSpace(const ClipVertex& v)
{
    const ClipSpaceSides sides = ClipSpaceLanes(lanes::Load<lanes::F32x4>(&v.x));
    return (lanes::LaneBits(sides.left >= sides.right) & 7) == 7;
}

// Snaps x and y together, rounding half away from zero: half a step with
// the value's sign is added before the truncating conversion. Only for
// positions inside the guard band, where the result cannot overflow.
QUORIN_HOT FixedPoint SnapPosition(const ScreenVertex& v)
{
    const I32x2 sign = {INT32_MIN, INT32_MIN};
    const I32x2 half = lanes::As<I32x2>(F32x2{0.5f, 0.5f});
    F32x2 scaled = lanes::Load<F32x2>(&v.x) * static_cast<float>(kSubpixelScale);
    F32x2 away = lanes::As<F32x2>((lanes::As<I32x2>(scaled) & sign) | half);
    I32x2 snapped = __builtin_convertvector(scaled + away, I32x2);
    return {snapped[0], snapped[1]};
}

// "At most", so that NaN is outside too.
QUORIN_HOT bool InsideGuardBand(const ScreenVertex& v)
{
    const I32x2 magnitude = {INT32_MAX, INT32_MAX};
    F32x2 distance = lanes::As<F32x2>(lanes::As<I32x2>(lanes::Load<F32x2>(&v.x)) & magnitude);
    I32x2 inside = distance <= kGuardBand;
    return (inside[0] & inside[1]) != 0;
}

// The distances the guard band's passes measure, after the clip-space ones.
QUORIN_HOT float LeftDistance(const ScreenVertex& v)
{
    return v.x + kGuardBand;
}
QUORIN_HOT float RightDistance(const ScreenVertex& v)
{
    return kGuardBand - v.x;
}
QUORIN_HOT float TopDistance(const ScreenVertex& v)
{
    return v.y + kGuardBand;
}
QUORIN_HOT float BottomDistance(const ScreenVertex& v)
{
    return kGuardBand - v.y;
}

QUORIN_HOT std::uint8_t GuardBandCode(const ScreenVertex& v)
{
    return static_cast<std::uint8_t>((LeftDistance(v) < 0.0f ? 8 : 0) | (RightDistance(v) < 0.0f ? 16 : 0) |
                                     (TopDistance(v) < 0.0f ? 32 : 0) | (BottomDistance(v) < 0.0f ? 64 : 0));
}

} // namespace

namespace {

// One loop for each kind of vertex, so that no test of the kind is made per vertex.
template <bool kPretransformed>
void ProjectEach(const ClipVertex* in, int count, const VectorProjection& projection, ScreenVertex* out,
                 FixedPoint* snapped, std::uint8_t* clipCodes)
{
    for (int i = 0; i < count; ++i) {
        const ClipVertex& v = in[i];
        if (!kPretransformed && !InsideClipSpace(v)) {
            clipCodes[i] = ClipSpaceCode(v) | kNeedsClipping;
            continue;
        }
        ProjectVertex(v, kPretransformed, projection, out[i]);
        if (InsideGuardBand(out[i])) {
            snapped[i] = SnapPosition(out[i]);
            clipCodes[i] = 0;
        } else {
            clipCodes[i] = GuardBandCode(out[i]) | kNeedsClipping;
        }
    }
}

} // namespace

void ProjectVertices(const ClipVertex* in, int count, bool pretransformed, const Viewport& viewport, ScreenVertex* out,
                     FixedPoint* snapped, std::uint8_t* clipCodes)
{
    static_assert(offsetof(ScreenVertex, y) == 4 && offsetof(FixedPoint, y) == 4 && sizeof(FixedPoint) == 8);
    const VectorProjection projection(viewport);
    if (pretransformed)
        ProjectEach<true>(in, count, projection, out, snapped, clipCodes);
    else
        ProjectEach<false>(in, count, projection, out, snapped, clipCodes);
}

int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, bool pretransformed,
                 const Viewport& viewport, ScreenVertex* out, FixedPoint* snapped)
{
    ClipVertex polygon[kMaxClippedVertices] = {a, b, c};
    ClipVertex clipScratch[kMaxClippedVertices];
    int count = 3;
    if (!pretransformed) {
        count = ClipPass(polygon, count, clipScratch, NearDistance);
        count = ClipPass(polygon, count, clipScratch, FarDistance);
        count = ClipPass(polygon, count, clipScratch, PositiveWDistance);
    }
    const VectorProjection projection(viewport);
    for (int i = 0; i < count; ++i)
        ProjectVertex(polygon[i], pretransformed, projection, out[i]);

    ScreenVertex screenScratch[kMaxClippedVertices];
    count = ClipPass(out, count, screenScratch, LeftDistance);
    count = ClipPass(out, count, screenScratch, RightDistance);
    count = ClipPass(out, count, screenScratch, TopDistance);
    count = ClipPass(out, count, screenScratch, BottomDistance);
    if (count < 3)
        return 0;
    for (int i = 0; i < count; ++i)
        snapped[i] = SnapPosition(out[i]);
    return count;
}

int Winding(const ScreenVertex* polygon, int count)
{
    double area = 0.0;
    for (int i = 0; i < count; ++i) {
        const ScreenVertex& p = polygon[i];
        const ScreenVertex& n = polygon[(i + 1) % count];
        area += static_cast<double>(p.x) * n.y - static_cast<double>(n.x) * p.y;
    }
    return area > 0.0 ? 1 : (area < 0.0 ? -1 : 0);
}

} // namespace platform::render
