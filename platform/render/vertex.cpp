// Vertex processing: fetches each vertex from the caller's memory and carries
// it into clip space through world x view x projection (row vectors), or
// passes a pre-transformed one through in screen space.
#include "platform/render/stages.h"

#include <cstring>

namespace platform::render {

namespace {

constexpr std::uint32_t kPositionMask = 0x00E;
constexpr std::uint32_t kXyz = 0x002;
constexpr std::uint32_t kXyzRhw = 0x004;
constexpr std::uint32_t kNormal = 0x010;
constexpr std::uint32_t kDiffuse = 0x040;
constexpr std::uint32_t kTexCountMask = 0xF00;
constexpr std::uint32_t kTex1 = 0x100;
constexpr std::uint32_t kKnownBits = kPositionMask | kNormal | kDiffuse | kTexCountMask;

float ReadFloat(const std::uint8_t* p) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

std::uint32_t ReadColor(const std::uint8_t* p) {
    std::uint32_t c;
    std::memcpy(&c, p, sizeof c);
    return c;
}

void FetchAttributes(const std::uint8_t* p, const VertexLayout& layout, ClipVertex& out) {
    std::uint32_t argb = layout.diffuseOffset >= 0 ? ReadColor(p + layout.diffuseOffset) : 0xFFFFFFFFu;
    out.b = static_cast<float>(argb & 0xFF);
    out.g = static_cast<float>((argb >> 8) & 0xFF);
    out.r = static_cast<float>((argb >> 16) & 0xFF);
    out.a = static_cast<float>(argb >> 24);
    if (layout.texCoordOffset >= 0) {
        out.u = ReadFloat(p + layout.texCoordOffset);
        out.v = ReadFloat(p + layout.texCoordOffset + 4);
    } else {
        out.u = 0.0f;
        out.v = 0.0f;
    }
}

} // namespace

bool DecodeVertexFormat(std::uint32_t fvf, int stride, VertexLayout& layout) {
    if ((fvf & ~kKnownBits) != 0) return false;
    std::uint32_t position = fvf & kPositionMask;
    std::uint32_t texCount = fvf & kTexCountMask;
    if ((position != kXyz && position != kXyzRhw) || (texCount != 0 && texCount != kTex1)) return false;
    layout = VertexLayout{};
    layout.pretransformed = position == kXyzRhw;
    int offset = layout.pretransformed ? 16 : 12;
    if (fvf & kNormal) offset += 12;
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

void ProcessVertices(const std::uint8_t* data, int count, const VertexLayout& layout,
                     const float* m, ClipVertex* out) {
    for (int i = 0; i < count; ++i, data += layout.stride) {
        ClipVertex& v = out[i];
        float x = ReadFloat(data);
        float y = ReadFloat(data + 4);
        float z = ReadFloat(data + 8);
        if (layout.pretransformed) {
            // Screen space already; w carries rhw through to projection.
            v.x = x;
            v.y = y;
            v.z = z;
            v.w = ReadFloat(data + 12);
        } else {
            v.x = x * m[0] + y * m[4] + z * m[8] + m[12];
            v.y = x * m[1] + y * m[5] + z * m[9] + m[13];
            v.z = x * m[2] + y * m[6] + z * m[10] + m[14];
            v.w = x * m[3] + y * m[7] + z * m[11] + m[15];
        }
        FetchAttributes(data, layout, v);
    }
}

} // namespace platform::render
