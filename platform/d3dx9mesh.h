// The X mesh part of the D3DX9 utility library: meshes read from X files
// (text or binary), their optimisation, conversion to another vertex format,
// normals and subset drawing. Indices are 16-bit; the vertex formats are
// made of position, normal, diffuse colour and one texture pair.
#pragma once

#include "platform/d3dx9.h"

constexpr DWORD D3DXMESH_32BIT = 0x001;
constexpr DWORD D3DXMESH_SYSTEMMEM = 0x110;

constexpr DWORD D3DXMESHOPT_COMPACT = 0x01000000;
constexpr DWORD D3DXMESHOPT_ATTRSORT = 0x02000000;
constexpr DWORD D3DXMESHOPT_VERTEXCACHE = 0x04000000;

// A block of bytes handed out by the library.
class ID3DXBuffer : public IUnknown {
public:
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};

// One entry of the materials buffer; the name points into the same buffer
// and is null when the material names no texture.
struct D3DXMATERIAL {
    D3DMATERIAL9 MatD3D;
    char* pTextureFilename;
};

struct D3DXEFFECTINSTANCE;

// A mesh's vertex or index storage; Lock gives the bytes from `offset`
// (size 0: to the end) until Unlock. Each keeps its mesh alive.
class IDirect3DVertexBuffer9 : public IUnknown {
public:
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

class IDirect3DIndexBuffer9 : public IUnknown {
public:
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

class ID3DXMesh : public IUnknown {
public:
    // Draws the triangles of one attribute (material) subset.
    virtual HRESULT DrawSubset(DWORD attributeId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) = 0;
    // The attribute (subset) of each face, GetNumFaces() entries.
    virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
    // A copy in another vertex format: shared parts are copied, the others
    // start at zero (a diffuse colour at opaque white).
    virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) = 0;
    // COMPACT drops unused vertices, ATTRSORT groups the faces by subset
    // (keeping their order within one), VERTEXCACHE numbers the vertices in
    // the order the faces first use them. Adjacency and remaps are optional.
    virtual HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                    ID3DXBuffer** vertexRemap) = 0;
};

// Reads an X file (text or binary, not compressed, at most a few megabytes).
// The adjacency buffer holds three face numbers per face (0xFFFFFFFF: no
// neighbour across that edge); the materials buffer holds `materialCount`
// D3DXMATERIAL entries, one per subset. Effect instances are not supported
// and must be null.
HRESULT D3DXLoadMeshFromX(const char* fileName, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                          ID3DXBuffer** materials, D3DXEFFECTINSTANCE** effectInstances, DWORD* materialCount,
                          ID3DXMesh** mesh);

// Smooth vertex normals: each vertex gets the normalised sum of the normals
// of the faces that use it. The mesh must have normals in its format.
HRESULT D3DXComputeNormals(ID3DXMesh* mesh, const DWORD* adjacency);
