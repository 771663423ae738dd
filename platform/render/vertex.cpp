// Vertex processing: fetches each vertex from the caller's memory and carries
// it into clip space through world x view x projection (row vectors), or
// passes a pre-transformed one through in screen space.
#include "platform/render/stages.h"

#include <cstddef>
#include <cstring>

#include "platform/render/lanes.h"

namespace platform::render {

namespace {

using lanes::F32x4;
using lanes::I32x4;
using lanes::U16x8;
using lanes::U8x16;

constexpr std::uint32_t kPositionMask = 0x00E;
constexpr std::uint32_t kXyz = 0x002;
constexpr std::uint32_t kXyzRhw = 0x004;
constexpr std::uint32_t kNormal = 0x010;
constexpr std::uint32_t kDiffuse = 0x040;
constexpr std::uint32_t kTexCountMask = 0xF00;
constexpr std::uint32_t kTex1 = 0x100;
constexpr std::uint32_t kKnownBits = kPositionMask | kNormal | kDiffuse | kTexCountMask;

float ReadFloat(const std::uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

std::uint32_t ReadColor(const std::uint8_t* p)
{
    std::uint32_t c;
    std::memcpy(&c, p, sizeof c);
    return c;
}

// The four bytes of an A8R8G8B8 colour as floats, in memory order: b, g, r,
// a. Widened with zeros twice, bytes to 16 bits to 32, rather than shifted
// by a different count in each lane, which SSE2 has no instruction for.
QUORIN_HOT void StoreChannels(std::uint32_t argb, float* out)
{
    const U16x8 halves = lanes::WidenLow(lanes::As<U8x16>(lanes::U32x4{argb, 0, 0, 0}));
    const I32x4 channels = lanes::As<I32x4>(__builtin_shufflevector(halves, U16x8{}, 0, 8, 1, 9, 2, 10, 3, 11));
    lanes::Store(out, lanes::ToFloat(channels));
}

// Row vector times matrix, summed in the order x, y, z, translation in
// every lane, as the scalar expression x * m0 + y * m4 + z * m8 + m12 would.
QUORIN_HOT F32x4 Transform(float x, float y, float z, const F32x4* rows)
{
    return x * rows[0] + y * rows[1] + z * rows[2] + rows[3];
}

// One loop per layout, so that the per-vertex work has no branches on it.
template <bool kPretransformed, bool kDiffuse, bool kTexCoord>
bool ProcessLayout(const std::uint8_t* data, int count, const VertexLayout& layout, const float* m, ClipVertex* out,
                   std::uint32_t* argbOut)
{
    F32x4 rows[4];
    if (!kPretransformed) {
        for (int r = 0; r < 4; ++r)
            rows[r] = lanes::Load<F32x4>(m + 4 * r);
    }
    const int stride = layout.stride;
    const int diffuseOffset = layout.diffuseOffset;
    const int texCoordOffset = layout.texCoordOffset;
    const std::uint32_t first = kDiffuse && count > 0 ? ReadColor(data + diffuseOffset) : 0xFFFFFFFFu;
    std::uint32_t differs = 0;
    for (int i = 0; i < count; ++i, data += stride) {
        ClipVertex& v = out[i];
        if (kPretransformed) {
            // Screen space already; w carries rhw through to projection.
            std::memcpy(&v.x, data, 4 * sizeof(float));
        } else {
            lanes::Store(&v.x, Transform(ReadFloat(data), ReadFloat(data + 4), ReadFloat(data + 8), rows));
        }
        std::uint32_t argb = kDiffuse ? ReadColor(data + diffuseOffset) : 0xFFFFFFFFu;
        argbOut[i] = argb;
        differs |= argb ^ first;
        StoreChannels(argb, &v.b);
        v.u = kTexCoord ? ReadFloat(data + texCoordOffset) : 0.0f;
        v.v = kTexCoord ? ReadFloat(data + texCoordOffset + 4) : 0.0f;
    }
    return differs == 0;
}

template <bool kPretransformed, bool kDiffuse>
bool ProcessWithDiffuse(const std::uint8_t* data, int count, const VertexLayout& layout, const float* m,
                        ClipVertex* out, std::uint32_t* argb)
{
    if (layout.texCoordOffset >= 0)
        return ProcessLayout<kPretransformed, kDiffuse, true>(data, count, layout, m, out, argb);
    return ProcessLayout<kPretransformed, kDiffuse, false>(data, count, layout, m, out, argb);
}

template <bool kPretransformed>
bool ProcessPositioned(const std::uint8_t* data, int count, const VertexLayout& layout, const float* m, ClipVertex* out,
                       std::uint32_t* argb)
{
    if (layout.diffuseOffset >= 0)
        return ProcessWithDiffuse<kPretransformed, true>(data, count, layout, m, out, argb);
    return ProcessWithDiffuse<kPretransformed, false>(data, count, layout, m, out, argb);
}

} // namespace

bool DecodeVertexFormat(std::uint32_t fvf, int stride, VertexLayout& layout)
{
    if ((fvf & ~kKnownBits) != 0)
        return false;
    std::uint32_t position = fvf & kPositionMask;
    std::uint32_t texCount = fvf & kTexCountMask;
    if ((position != kXyz && position != kXyzRhw) || (texCount != 0 && texCount != kTex1))
        return false;
    layout = VertexLayout{};
    layout.pretransformed = position == kXyzRhw;
    int offset = layout.pretransformed ? 16 : 12;
    if (fvf & kNormal)
        offset += 12;
    if (fvf & kDiffuse) {
        layout.diffuseOffset = offset;
        offset += 4;
    }
    if (texCount == kTex1) {
        layout.texCoordOffset = offset;
        offset += 8;
    }
    layout.stride = stride;
    return stride >= offset;
}

// The lowest plane any vertex is outside of only comes lower with more
// vertices, and the planes all are outside of only fewer: once the two part,
// they stay apart.
bool DrawClippedAway(const std::uint8_t* data, int count, const VertexLayout& layout, const float* m)
{
    if (layout.pretransformed)
        return false;
    F32x4 rows[4];
    for (int r = 0; r < 4; ++r)
        rows[r] = lanes::Load<F32x4>(m + 4 * r);
    // ClipSpaceCode in lanes: z - 0, w - z and w - kMinW below zero give its
    // three bits (z - 0 is z, even for -0 and NaN).
    unsigned all = 0x7Fu, any = 0;
    for (int i = 0; i < count; ++i, data += layout.stride) {
        const ClipSpaceSides sides =
            ClipSpaceLanes(Transform(ReadFloat(data), ReadFloat(data + 4), ReadFloat(data + 8), rows));
        const unsigned code = static_cast<unsigned>(lanes::LaneBits(sides.left - sides.right < 0.0f)) & 7u;
        all &= code;
        any |= code;
        if (!AllOutsideFirstCut(all, any))
            return false;
    }
    return true;
}

bool ProcessVertices(const std::uint8_t* data, int count, const VertexLayout& layout, const float* m, ClipVertex* out,
                     std::uint32_t* argb)
{
    static_assert(offsetof(ClipVertex, y) == offsetof(ClipVertex, x) + 4 && offsetof(ClipVertex, w) == 12 &&
                  offsetof(ClipVertex, a) == offsetof(ClipVertex, b) + 12);
    if (layout.pretransformed)
        return ProcessPositioned<true>(data, count, layout, m, out, argb);
    return ProcessPositioned<false>(data, count, layout, m, out, argb);
}

} // namespace platform::render
