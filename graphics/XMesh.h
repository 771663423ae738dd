// A model read from an X file with its materials and the textures they
// name, drawable subset by subset.
#pragma once

#include <memory>

#include "platform/d3dx9mesh.h"

class XMesh {
public:
    XMesh();
    virtual ~XMesh();
    virtual bool Load(IDirect3DDevice9* device, const char* fileName);
    virtual DWORD DrawSubsets(IDirect3DDevice9* device);

    // Replaces the mesh by a copy in `fvf` with freshly computed normals;
    // false (the old mesh kept) when the copy cannot be made.
    bool ConvertFvf(DWORD fvf);

    char fileName[260];
    IDirect3DDevice9* device;
    ID3DXMesh* mesh;
    std::unique_ptr<D3DMATERIAL9[]> materials;
    std::unique_ptr<IDirect3DTexture9*[]> subsetTextures;
    DWORD materialCount;

private:
    void ReleaseAll();
    void LoadSubsetTextures(const D3DXMATERIAL* loaded);
};
