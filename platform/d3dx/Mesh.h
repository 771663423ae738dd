// The library's mesh object: vertices of one flexible format in system
// memory, 16-bit triangle indices and one attribute per face.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3dx9mesh.h"

namespace platform::d3dx {

// Bytes per vertex of a format made of XYZ, NORMAL, DIFFUSE and TEX1; 0 when
// the format holds anything else or no position.
UINT VertexSize(DWORD fvf);

class Mesh : public RefCounted<ID3DXMesh> {
public:
    Mesh(IDirect3DDevice9* device, DWORD fvf, std::vector<uint8_t> vertices, std::vector<uint16_t> indices,
         std::vector<DWORD> attributes);


    HRESULT DrawSubset(DWORD attributeId) override;
    DWORD GetNumFaces() override;
    DWORD GetNumVertices() override;
    DWORD GetFVF() override;
    DWORD GetNumBytesPerVertex() override;
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) override;
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) override;
    HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) override;
    HRESULT UnlockAttributeBuffer() override;
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) override;
    HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                            ID3DXBuffer** vertexRemap) override;

    // Three neighbouring faces per face, across the edges (0,1), (1,2), (2,0).
    std::vector<DWORD> Adjacency() const;
    void ComputeNormals();

private:
    ~Mesh() override;

    template <typename Storage>
    class Buffer;

    void SortByAttribute(std::vector<DWORD>& faceOrder);
    void RenumberVertices(bool dropUnused, std::vector<DWORD>& vertexOrder);

    IDirect3DDevice9* device;
    DWORD fvf;
    UINT stride;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    std::vector<DWORD> attributes;
    std::vector<uint8_t> drawScratch;
};

// A library buffer holding a copy of `bytes` (zeros when `bytes` is null).
ID3DXBuffer* CreateBuffer(const void* bytes, size_t size);

} // namespace platform::d3dx
