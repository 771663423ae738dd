/*
 * Keeps an indexed triangle mesh in memory and draws, clones, reorders and analyses it. Vertices
 * are packed bytes, `stride` apart, with their fields where LayoutOf puts them. A face is three
 * entries of `indices` and the entry of `attributes` with the same face number, so a reordering of
 * faces must move both. OptimizeInplace sorts the faces first, then renumbers the vertices by the
 * new face order, and takes the adjacency from the result. The buffers handed out point straight
 * into the mesh's vectors and share its lifetime through the reference counts.
 */
#include "platform/d3dx/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <numeric>

#include "platform/d3dx/MeshFaultPoints.h"
#include "platform/faults.h"

namespace platform::d3dx {

namespace {

// Marks an edge without a neighbour in adjacency lists, and a vertex without a new number in
// RenumberVertices.
constexpr DWORD kNoNeighbour = 0xFFFFFFFFu;
constexpr DWORD kKnownFvfBits = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Byte offsets of the optional fields within a vertex; -1 means the format lacks the field. The
// position needs no entry, since it sits at offset 0.
struct Layout {
    int normal = -1;
    int diffuse = -1;
    int uv = -1;
};

// Walks the fields in their fixed order and adds up their sizes after the 12 bytes of position.
// XYZ, NORMAL and TEX1 give normal 12 and uv 24, in a vertex of 32 bytes. The sizes here must
// agree with VertexSize, which sets the stride.
Layout LayoutOf(DWORD fvf)
{
    Layout l;
    int offset = 12;
    if (fvf & D3DFVF_NORMAL) {
        l.normal = offset;
        offset += 12;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_TEX1)
        l.uv = offset;
    return l;
}

class ByteBuffer : public RefCounted<ID3DXBuffer> {
public:
    // The vector zeroes its bytes, which is what lets CreateBuffer promise zeros when it is given
    // no source.
    explicit ByteBuffer(size_t size) : bytes(size) {}
    void* GetBufferPointer() override { return bytes.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(bytes.size()); }

private:
    ~ByteBuffer() override = default;
    std::vector<uint8_t> bytes;
};

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

UINT VertexSize(DWORD fvf)
{
    // Unknown bits are refused instead of ignored, because a field left out of the sum would give
    // a wrong stride.
    if ((fvf & ~kKnownFvfBits) != 0 || (fvf & D3DFVF_XYZ) == 0)
        return 0;
    return 12 + ((fvf & D3DFVF_NORMAL) ? 12 : 0) + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0) + ((fvf & D3DFVF_TEX1) ? 8 : 0);
}

ID3DXBuffer* CreateBuffer(const void* bytes, size_t size)
{
    // A failed allocation of the object gives null, which callers turn into E_OUTOFMEMORY.
    ByteBuffer* buffer = new (std::nothrow) ByteBuffer(size);
    if (buffer && bytes && size > 0)
        std::memcpy(buffer->GetBufferPointer(), bytes, size);
    return buffer;
}

// The vertex and index storages are views of the mesh: each reference to a
// view also holds the mesh, so a view handed out keeps the whole mesh alive.
template <typename Storage>
class Mesh::Buffer : public Storage {
public:
    // Takes the mesh reference that goes with the view's own first reference; AddRef and Release
    // then change both counts in step.
    Buffer(Mesh& mesh, uint8_t* bytes, size_t size) : mesh(mesh), bytes(bytes), size(size) { mesh.AddRef(); }
    ULONG AddRef() override
    {
        mesh.AddRef();
        return ++references;
    }
    ULONG Release() override
    {
        // The owner is copied out first because `delete this` ends the view's members. The mesh is
        // released last, since that call may destroy the mesh.
        Mesh& owner = mesh;
        const ULONG left = --references;
        if (left == 0)
            delete this;
        owner.Release();
        return left;
    }
    HRESULT Lock(UINT offset, UINT length, void** data, DWORD) override
    {
        // Subtracting from size, once offset is known not to exceed it, keeps the test from
        // overflowing as offset + length could. A length of 0 passes for every valid offset.
        if (!data || offset > size || (length != 0 && length > size - offset))
            return D3DERR_INVALIDCALL;
        *data = bytes + offset;
        return D3D_OK;
    }
    // Lock hands out the mesh's own memory, so writes have already landed and there is nothing to
    // copy back.
    HRESULT Unlock() override { return D3D_OK; }

private:
    ~Buffer() override = default;
    std::atomic<ULONG> references{1};
    Mesh& mesh;
    uint8_t* bytes;
    size_t size;
};

// The stride comes from the format, so `fvf` must be one that VertexSize accepts: a stride of 0
// would make GetNumVertices divide by zero. The device may be null; such a mesh can do everything
// but draw.
Mesh::Mesh(IDirect3DDevice9* device, DWORD fvf, std::vector<uint8_t> vertices, std::vector<uint16_t> indices,
           std::vector<DWORD> attributes)
    : device(device), fvf(fvf), stride(VertexSize(fvf)), vertices(std::move(vertices)), indices(std::move(indices)),
      attributes(std::move(attributes))
{
    if (device)
        device->AddRef();
}

Mesh::~Mesh()
{
    if (device)
        device->Release();
}

DWORD Mesh::GetNumFaces()
{
    // There is one attribute per face, so their number is the face count.
    return static_cast<DWORD>(attributes.size());
}

DWORD Mesh::GetNumVertices()
{
    return static_cast<DWORD>(vertices.size() / stride);
}

DWORD Mesh::GetFVF()
{
    return fvf;
}

DWORD Mesh::GetNumBytesPerVertex()
{
    return stride;
}

HRESULT Mesh::GetVertexBuffer(IDirect3DVertexBuffer9** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = new (std::nothrow) Buffer<IDirect3DVertexBuffer9>(*this, vertices.data(), vertices.size());
    return *buffer ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT Mesh::GetIndexBuffer(IDirect3DIndexBuffer9** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = new (std::nothrow) Buffer<IDirect3DIndexBuffer9>(*this, reinterpret_cast<uint8_t*>(indices.data()),
                                                               indices.size() * sizeof(uint16_t));
    return *buffer ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT Mesh::LockAttributeBuffer(DWORD, DWORD** data)
{
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = attributes.data();
    return D3D_OK;
}

HRESULT Mesh::UnlockAttributeBuffer()
{
    return D3D_OK;
}

// The device draws strips and fans from memory; a subset is drawn as one
// single-triangle fan per face.
HRESULT Mesh::DrawSubset(DWORD attributeId)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    // The scratch holds one triangle and is kept between calls, so repeated draws of the mesh
    // reuse its memory.
    drawScratch.resize(static_cast<size_t>(stride) * 3);
    device->SetFVF(fvf);
    for (size_t f = 0; f < attributes.size(); ++f) {
        // Each face is tested, so the subset is found whether or not the faces have been sorted by
        // attribute.
        if (attributes[f] != attributeId)
            continue;
        for (int c = 0; c < 3; ++c)
            std::memcpy(&drawScratch[c * stride], &vertices[static_cast<size_t>(indices[f * 3 + c]) * stride], stride);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 1, drawScratch.data(), stride);
    }
    return D3D_OK;
}

// Copies vertex by vertex from the old layout to the new one, while indices and attributes are
// taken over unchanged. Fields that the new format lacks are dropped.
HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD newFvf, IDirect3DDevice9* newDevice, ID3DXMesh** clone)
{
    const UINT newStride = VertexSize(newFvf);
    if (!clone || newStride == 0 || (options & D3DXMESH_32BIT))
        return D3DERR_INVALIDCALL;
    long code = 0;
    if (platform::faults::Active(faults::kCloneMeshFVF, &code))
        return static_cast<HRESULT>(code);
    const DWORD count = GetNumVertices();
    const Layout from = LayoutOf(fvf);
    const Layout to = LayoutOf(newFvf);
    // Starts zeroed, so a normal or uv that the old format lacks reads as zero in the clone.
    std::vector<uint8_t> copied(static_cast<size_t>(count) * newStride, 0);
    for (DWORD v = 0; v < count; ++v) {
        const uint8_t* src = &vertices[static_cast<size_t>(v) * stride];
        uint8_t* dst = &copied[static_cast<size_t>(v) * newStride];
        std::memcpy(dst, src, 12);
        if (to.normal >= 0 && from.normal >= 0)
            std::memcpy(dst + to.normal, src + from.normal, 12);
        if (to.diffuse >= 0) {
            // A colour missing from the source becomes opaque white instead of the zero fill,
            // which would be transparent black.
            const DWORD white = 0xFFFFFFFFu;
            std::memcpy(dst + to.diffuse, from.diffuse >= 0 ? static_cast<const void*>(src + from.diffuse) : &white, 4);
        }
        if (to.uv >= 0 && from.uv >= 0)
            std::memcpy(dst + to.uv, src + from.uv, 8);
    }
    *clone = new (std::nothrow) Mesh(newDevice, newFvf, std::move(copied), indices, attributes);
    return *clone ? D3D_OK : E_OUTOFMEMORY;
}

// Matches edges by their vertex numbers, so faces that meet at equal positions through different
// vertices are not neighbours. With faces (0,1,2) and (2,1,3), edge (1,2) is stored as 0*3+1 = 1;
// face 1 finds it again, so adjacency[1] becomes 1 and adjacency[3] becomes 1/3 = 0.
std::vector<DWORD> Mesh::Adjacency() const
{
    const size_t faces = attributes.size();
    std::vector<DWORD> adjacency(faces * 3, kNoNeighbour);
    std::map<std::pair<uint16_t, uint16_t>, DWORD> firstUse;  // edge -> face*3+edge
    for (size_t f = 0; f < faces; ++f) {
        for (int e = 0; e < 3; ++e) {
            const uint16_t a = indices[f * 3 + e];
            const uint16_t b = indices[f * 3 + (e + 1) % 3];
            // Ordering the two ends makes (2,1) and (1,2) the same key, as neighbouring faces
            // usually run along their shared edge in opposite directions.
            const auto key = std::minmax(a, b);
            const auto [it, inserted] = firstUse.emplace(key, static_cast<DWORD>(f * 3 + e));
            // An edge pairs its first two users; a third face on it keeps kNoNeighbour there.
            if (!inserted && adjacency[it->second] == kNoNeighbour) {
                adjacency[it->second] = static_cast<DWORD>(f);
                adjacency[f * 3 + e] = it->second / 3;
            }
        }
    }
    return adjacency;
}

// On return faceOrder[new] is the old face number. Attributes {1, 0, 1} give {1, 0, 2}: the stable
// sort keeps faces of equal attribute in their former order.
void Mesh::SortByAttribute(std::vector<DWORD>& faceOrder)
{
    faceOrder.resize(attributes.size());
    std::iota(faceOrder.begin(), faceOrder.end(), 0u);
    std::stable_sort(faceOrder.begin(), faceOrder.end(),
                     [this](DWORD a, DWORD b) { return attributes[a] < attributes[b]; });
    std::vector<uint16_t> sortedIndices(indices.size());
    std::vector<DWORD> sortedAttributes(attributes.size());
    for (size_t i = 0; i < faceOrder.size(); ++i) {
        std::copy_n(&indices[faceOrder[i] * 3], 3, &sortedIndices[i * 3]);
        sortedAttributes[i] = attributes[faceOrder[i]];
    }
    indices.swap(sortedIndices);
    attributes.swap(sortedAttributes);
}

// Vertices are renumbered in the order the faces first use them; unused ones
// either follow in their old order or, when compacting, are dropped.
void Mesh::RenumberVertices(bool dropUnused, std::vector<DWORD>& vertexOrder)
{
    const DWORD count = GetNumVertices();
    std::vector<DWORD> newIndex(count, kNoNeighbour);
    vertexOrder.clear();
    // Indices 3, 1, 4 become 0, 1, 2 and vertexOrder becomes {3, 1, 4}; with five vertices and no
    // compacting, 0 and 2 follow. The old number must be pushed before `index` is overwritten.
    for (uint16_t& index : indices) {
        if (newIndex[index] == kNoNeighbour) {
            newIndex[index] = static_cast<DWORD>(vertexOrder.size());
            vertexOrder.push_back(index);
        }
        index = static_cast<uint16_t>(newIndex[index]);
    }
    if (!dropUnused)
        for (DWORD v = 0; v < count; ++v)
            if (newIndex[v] == kNoNeighbour)
                vertexOrder.push_back(v);
    std::vector<uint8_t> reordered(vertexOrder.size() * stride);
    for (size_t i = 0; i < vertexOrder.size(); ++i)
        std::memcpy(&reordered[i * stride], &vertices[static_cast<size_t>(vertexOrder[i]) * stride], stride);
    vertices.swap(reordered);
}

// The incoming adjacency is ignored, as it is worked out afresh from the indices. The caller
// provides room for one faceRemap entry and three adjacencyOut entries per face. Both remaps map
// new to old, and start as the identity for steps that the flags leave out.
HRESULT Mesh::OptimizeInplace(DWORD flags, const DWORD*, DWORD* adjacencyOut, DWORD* faceRemap,
                              ID3DXBuffer** vertexRemap)
{
    long code = 0;
    if (platform::faults::Active(faults::kOptimizeInplace, &code))
        return static_cast<HRESULT>(code);
    std::vector<DWORD> faceOrder(attributes.size());
    std::iota(faceOrder.begin(), faceOrder.end(), 0u);
    if (flags & D3DXMESHOPT_ATTRSORT)
        SortByAttribute(faceOrder);
    std::vector<DWORD> vertexOrder(GetNumVertices());
    std::iota(vertexOrder.begin(), vertexOrder.end(), 0u);
    if (flags & (D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_COMPACT))
        RenumberVertices((flags & D3DXMESHOPT_COMPACT) != 0, vertexOrder);
    if (faceRemap)
        std::copy(faceOrder.begin(), faceOrder.end(), faceRemap);
    if (adjacencyOut) {
        const std::vector<DWORD> adjacency = Adjacency();
        std::copy(adjacency.begin(), adjacency.end(), adjacencyOut);
    }
    // Made after the mesh has changed, so E_OUTOFMEMORY here leaves the mesh optimized and the
    // other outputs filled. After compacting, it holds one entry per vertex kept.
    if (vertexRemap) {
        *vertexRemap = CreateBuffer(vertexOrder.data(), vertexOrder.size() * sizeof(DWORD));
        if (!*vertexRemap)
            return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

// Gives each vertex the unit sum of the normals of its faces. The format must include NORMAL, or
// the offset would be -1; D3DXComputeNormals checks this before calling.
void Mesh::ComputeNormals()
{
    const int normal = LayoutOf(fvf).normal;
    const DWORD count = GetNumVertices();
    std::vector<float> sums(static_cast<size_t>(count) * 3, 0.0f);
    for (size_t f = 0; f < attributes.size(); ++f) {
        float p[3][3];
        for (int c = 0; c < 3; ++c)
            std::memcpy(p[c], &vertices[static_cast<size_t>(indices[f * 3 + c]) * stride], 12);
        const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        float n[3];
        // For (0,0,0), (0,1,0), (1,0,0) this gives (0,0,-1). Leaving it unnormalized weights each
        // face by its area in the sums.
        Cross(e1, e2, n);  // clockwise faces: toward the viewer; length is twice the area
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                sums[indices[f * 3 + c] * 3 + k] += n[k];
    }
    for (DWORD v = 0; v < count; ++v) {
        float* n = &sums[v * 3];
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A vertex that no face uses, or whose face normals cancel out, keeps a zero normal
        // instead of being divided by zero.
        if (length > 0.0f)
            for (int k = 0; k < 3; ++k)
                n[k] /= length;
        std::memcpy(&vertices[static_cast<size_t>(v) * stride + normal], n, 12);
    }
}

} // namespace platform::d3dx
