// The D3DX9 utility library: vector and matrix helpers, textures from image
// files and the screen-space sprite. The X mesh part of the library is
// declared in platform/d3dx9mesh.h.
#pragma once

#include "platform/d3d9.h"

// ---------------------------------------------------------------- results

constexpr HRESULT D3DXERR_INVALIDDATA = MakeD3DError(0xB59);

// ---------------------------------------------------------------- math

struct D3DXVECTOR2 {
    float x;
    float y;
};

struct D3DXVECTOR3 : D3DVECTOR {
    D3DXVECTOR3() : D3DVECTOR{0.0f, 0.0f, 0.0f} {}
    D3DXVECTOR3(float x, float y, float z) : D3DVECTOR{x, y, z} {}
};

struct D3DXMATRIX : D3DMATRIX {};

// Left-handed, row vectors (p' = p M), translation in the fourth row.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up);
// Maps view depth `zNear`..`zFar` to 0..1; `fovY` in radians, `aspect` width / height.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar);
// A zero vector comes back as zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);

// ---------------------------------------------------------------- textures

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;

constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;
constexpr DWORD D3DX_FILTER_MIRROR_U = 0x10000;
constexpr DWORD D3DX_FILTER_MIRROR_V = 0x20000;
constexpr DWORD D3DX_FILTER_MIRROR_W = 0x40000;
constexpr DWORD D3DX_FILTER_MIRROR = 0x70000;

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_PNG = 3,
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// BMP and PNG files. Width, height and mip levels D3DX_DEFAULT take the
// file's size and a full chain; format D3DFMT_UNKNOWN takes the file's
// (A8R8G8B8 when the file has alpha, X8R8G8B8 otherwise). Images larger than
// 8192 pixels a side are refused as invalid data.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* fileName, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colourKey, D3DXIMAGE_INFO* sourceInfo,
                                     PALETTEENTRY* palette, IDirect3DTexture9** texture);
// The file's size and format, a full mip chain, the managed pool, triangle filtering.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* fileName, IDirect3DTexture9** texture);
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);

// ---------------------------------------------------------------- sprites

// Screen-space drawing of textures in back-buffer pixels with alpha blending.
class ID3DXSprite : public IUnknown {
public:
    // Sets up screen-space drawing; End puts back every state Begin changed.
    virtual HRESULT Begin() = 0;
    // Draws `texture` (or its `sourceRect`) with its top-left corner at
    // `translation` after `scaling` (null: 1, 1), turned by `rotation`
    // radians about `rotationCentre` (null: the origin); `colour` multiplies
    // the texels.
    virtual HRESULT Draw(IDirect3DTexture9* texture, const RECT* sourceRect, const D3DXVECTOR2* scaling,
                         const D3DXVECTOR2* rotationCentre, float rotation, const D3DXVECTOR2* translation,
                         D3DCOLOR colour) = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);
