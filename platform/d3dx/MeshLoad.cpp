// D3DXLoadMeshFromX and D3DXComputeNormals over the X file reader.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/d3dx/Mesh.h"
#include "platform/d3dx/MeshXFile.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace {

using platform::d3dx::Mesh;
namespace xfile = platform::xfile;

// A 16-bit index reaches 0 to 65535, hence 65536 vertices.
constexpr size_t kMaxVertices16 = 65536;

// Notes the failure under the mapped path and hands the code back, so a caller can log and return
// in one statement.
HRESULT Refuse(const char* fileName, const std::string& why, HRESULT code)
{
    platform::NoteFailure(platform::MapSystemPath(fileName) + ": " + why);
    return code;
}

// Reads at most one byte past the cap, so an oversized file is seen as one
// without reading it whole.
bool ReadCapped(const char* fileName, std::string& bytes)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::OpenFile(fileName, "rb"), &std::fclose);
    if (!file)
        return false;
    // The extra byte takes an oversized file past the limit that Parse checks, so it is refused
    // there instead of being parsed cut short.
    bytes.resize(xfile::kMaxFileBytes + 1);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    bytes.resize(got);
    // A short read is normal at the end of the file; the error flag tells it from a read that
    // failed.
    return std::ferror(file.get()) == 0;
}

// One format serves the whole model, so normals or texture coordinates in one mesh of the file
// give every vertex that field.
DWORD FvfOf(const xfile::Model& model)
{
    return D3DFVF_XYZ | (model.hasNormals ? D3DFVF_NORMAL : 0) | (model.hasTexCoords ? D3DFVF_TEX1 : 0);
}

// Writes the fields in the order LayoutOf expects: position, normal, uv. FvfOf never asks for a
// colour, so none is packed.
std::vector<uint8_t> PackVertices(const xfile::Model& model, DWORD fvf)
{
    const UINT stride = platform::d3dx::VertexSize(fvf);
    std::vector<uint8_t> bytes(model.vertices.size() * stride);
    uint8_t* out = bytes.data();
    for (const xfile::Vertex& v : model.vertices) {
        uint8_t* p = out;
        std::memcpy(p, v.position, 12);
        p += 12;
        if (fvf & D3DFVF_NORMAL) {
            std::memcpy(p, v.normal, 12);
            p += 12;
        }
        if (fvf & D3DFVF_TEX1)
            std::memcpy(p, v.uv, 8);
        out += stride;
    }
    return bytes;
}

D3DMATERIAL9 ToD3D(const xfile::Material& m)
{
    // Starts zeroed, so Ambient, which is not set below, stays black.
    D3DMATERIAL9 out{};
    out.Diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
    out.Specular = {m.specular[0], m.specular[1], m.specular[2], 1.0f};
    out.Emissive = {m.emissive[0], m.emissive[1], m.emissive[2], 1.0f};
    out.Power = m.power;
    return out;
}

// The D3DXMATERIAL entries first, then the texture names they point at.
ID3DXBuffer* MaterialsBuffer(const std::vector<xfile::Material>& materials)
{
    // This first pass must count exactly what the second writes: an entry per material, plus each
    // non-empty name with its terminator. A name such as "a.bmp" adds 6 bytes.
    size_t size = materials.size() * sizeof(D3DXMATERIAL);
    for (const xfile::Material& m : materials)
        size += m.textureFile.empty() ? 0 : m.textureFile.size() + 1;
    ID3DXBuffer* buffer = platform::d3dx::CreateBuffer(nullptr, size);
    if (!buffer)
        return nullptr;
    auto* entries = static_cast<D3DXMATERIAL*>(buffer->GetBufferPointer());
    char* names = reinterpret_cast<char*>(entries + materials.size());
    for (size_t i = 0; i < materials.size(); ++i) {
        entries[i].MatD3D = ToD3D(materials[i]);
        entries[i].pTextureFilename = nullptr;
        const std::string& name = materials[i].textureFile;
        if (name.empty())
            continue;
        std::memcpy(names, name.c_str(), name.size() + 1);
        // Points into the same buffer, so the name lives as long as the buffer and needs no
        // release of its own. A material without a texture keeps null.
        entries[i].pTextureFilename = names;
        names += name.size() + 1;
    }
    return buffer;
}

} // namespace

HRESULT D3DXLoadMeshFromX(const char* fileName, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                          ID3DXBuffer** materials, D3DXEFFECTINSTANCE** effectInstances, DWORD* materialCount,
                          ID3DXMesh** mesh)
{
    // Effect instances are not produced, so a request for them is refused instead of being left
    // unanswered.
    if (!fileName || !device || !mesh || effectInstances || (options & D3DXMESH_32BIT))
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    std::string bytes;
    if (!ReadCapped(fileName, bytes))
        return Refuse(fileName, "cannot be read", D3DERR_NOTAVAILABLE);
    xfile::Model model;
    std::string error;
    if (!xfile::Parse(bytes, model, error))
        return Refuse(fileName, error, D3DXERR_INVALIDDATA);
    // Must come before the indices are narrowed to 16 bits below, where larger ones would wrap
    // round to other vertices.
    if (model.vertices.size() > kMaxVertices16)
        return Refuse(fileName, "more vertices than 16-bit indices reach", D3DXERR_INVALIDDATA);
    const DWORD fvf = FvfOf(model);
    std::vector<uint16_t> indices(model.indices.begin(), model.indices.end());
    // Each attribute is the face's position in the materials list, so DrawSubset(i) draws the
    // faces that go with entry i of the materials buffer.
    std::vector<DWORD> attributes(model.faceMaterials.begin(), model.faceMaterials.end());
    Mesh* made = new (std::nothrow) Mesh(device, fvf, PackVertices(model, fvf), std::move(indices), std::move(attributes));
    if (!made)
        return E_OUTOFMEMORY;
    ID3DXBuffer* adjacencyBuffer = nullptr;
    ID3DXBuffer* materialsBuffer = nullptr;
    if (adjacency) {
        const std::vector<DWORD> faces = made->Adjacency();
        adjacencyBuffer = platform::d3dx::CreateBuffer(faces.data(), faces.size() * sizeof(DWORD));
    }
    if (materials)
        materialsBuffer = MaterialsBuffer(model.materials);
    // The optional outputs are handed over together, once all that were asked for exist. On
    // failure everything made so far is released and the caller's other pointers stay untouched,
    // with *mesh left null.
    if ((adjacency && !adjacencyBuffer) || (materials && !materialsBuffer)) {
        if (adjacencyBuffer)
            adjacencyBuffer->Release();
        if (materialsBuffer)
            materialsBuffer->Release();
        made->Release();
        return E_OUTOFMEMORY;
    }
    if (adjacency)
        *adjacency = adjacencyBuffer;
    if (materials)
        *materials = materialsBuffer;
    if (materialCount)
        *materialCount = static_cast<DWORD>(model.materials.size());
    *mesh = made;
    return D3D_OK;
}

HRESULT D3DXComputeNormals(ID3DXMesh* mesh, const DWORD*)
{
    // The cast gives null for a null mesh or another implementation's object. The format test must
    // come before ComputeNormals, which writes at the normal's offset unchecked.
    Mesh* ours = dynamic_cast<Mesh*>(mesh);
    if (!ours || (ours->GetFVF() & D3DFVF_NORMAL) == 0)
        return D3DERR_INVALIDCALL;
    ours->ComputeNormals();
    return D3D_OK;
}
