#include "graphics/XMesh.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

void ReleaseBuffer(ID3DXBuffer*& buffer)
{
    if (buffer)
        buffer->Release();
    buffer = nullptr;
}

// Drive and directory of a system file name ("data\logo.x" gives "" and
// "data\"), as the standard path split gives them.
void SplitFolder(const char* path, char* drive, size_t driveSize, char* folder, size_t folderSize)
{
    const char* rest = path;
    drive[0] = '\0';
    if (path[0] != '\0' && path[1] == ':') {
        std::snprintf(drive, driveSize, "%.2s", path);
        rest = path + 2;
    }
    const char* lastSeparator = nullptr;
    for (const char* p = rest; *p; ++p)
        if (*p == '\\' || *p == '/')
            lastSeparator = p;
    const int length = lastSeparator ? static_cast<int>(lastSeparator - rest + 1) : 0;
    std::snprintf(folder, folderSize, "%.*s", length, rest);
}

} // namespace

XMesh::XMesh() : fileName{}, device(nullptr), mesh(nullptr), materialCount(0) {}

XMesh::~XMesh()
{
    ReleaseAll();
}

void XMesh::ReleaseAll()
{
    materials.reset();
    if (subsetTextures) {
        for (DWORD i = 0; i < materialCount; ++i)
            if (subsetTextures[i])
                subsetTextures[i]->Release();
        subsetTextures.reset();
    }
    if (mesh)
        mesh->Release();
    mesh = nullptr;
    materialCount = 0;
}

bool XMesh::Load(IDirect3DDevice9* target, const char* name)
{
    device = target;
    ReleaseAll();
    // A name that does not fit the buffer could not be the file asked for.
    if (std::snprintf(fileName, sizeof(fileName), "%s", name) >= static_cast<int>(sizeof(fileName)))
        return false;
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* loaded = nullptr;
    if (FAILED(D3DXLoadMeshFromX(fileName, D3DXMESH_SYSTEMMEM, device, &adjacency, &loaded, nullptr, &materialCount,
                                 &mesh))) {
        mesh = nullptr;
        materialCount = 0;
        return false;
    }
    const DWORD optimise = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE;
    const auto* adjacent = static_cast<const DWORD*>(adjacency->GetBufferPointer());
    bool ready = SUCCEEDED(mesh->OptimizeInplace(optimise, adjacent, nullptr, nullptr, nullptr));
    if (ready) {
        materials.reset(new (std::nothrow) D3DMATERIAL9[materialCount]);
        subsetTextures.reset(new (std::nothrow) IDirect3DTexture9*[materialCount]());
        ready = materials && subsetTextures;
    }
    // A mesh kept without its materials would be drawn from arrays that do
    // not exist: a failed load leaves nothing.
    if (ready)
        LoadSubsetTextures(static_cast<const D3DXMATERIAL*>(loaded->GetBufferPointer()));
    else
        ReleaseAll();
    ReleaseBuffer(loaded);
    ReleaseBuffer(adjacency);
    return ready;
}

// Texture names are relative to the model's folder; a texture that does not
// load leaves its subset untextured.
void XMesh::LoadSubsetTextures(const D3DXMATERIAL* loaded)
{
    char drive[8];
    char folder[260];
    SplitFolder(fileName, drive, sizeof(drive), folder, sizeof(folder));
    for (DWORD i = 0; i < materialCount; ++i) {
        materials[i] = loaded[i].MatD3D;
        subsetTextures[i] = nullptr;
        const char* texture = loaded[i].pTextureFilename;
        if (!texture || texture[0] == '\0')
            continue;
        char path[260];
        if (std::snprintf(path, sizeof(path), "%s%s%s", drive, folder, texture) >= static_cast<int>(sizeof(path)))
            continue;
        if (FAILED(D3DXCreateTextureFromFileA(device, path, &subsetTextures[i])))
            subsetTextures[i] = nullptr;
    }
}

DWORD XMesh::DrawSubsets(IDirect3DDevice9* target)
{
    device = target;
    for (DWORD i = 0; i < materialCount; ++i) {
        device->SetMaterial(&materials[i]);
        device->SetTexture(0, subsetTextures[i]);
        mesh->DrawSubset(i);
    }
    return materialCount;
}

bool XMesh::ConvertFvf(DWORD fvf)
{
    ID3DXMesh* clone = nullptr;
    if (!mesh || FAILED(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, fvf, device, &clone)))
        return false;
    mesh->Release();
    mesh = clone;
    // A format without normals has none to compute; the call then refuses.
    D3DXComputeNormals(mesh, nullptr);
    return true;
}
