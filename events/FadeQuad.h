// A full-screen quad of white vertex colour whose opacity veils the scene.
#pragma once

#include "graphics/Matrix4.h"
#include "platform/d3d9.h"

struct FadeVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

class FadeQuad {
public:
    FadeQuad();
    ~FadeQuad();

    // The device context and the device are not needed to build the corners.
    bool Init(HDC dc, IDirect3DDevice9* device, int width, int height);
    // `transform` is not used: the corners are in screen pixels already.
    void Draw(IDirect3DDevice9* device, const Matrix4& transform, int alpha);
    // The same veil in another colour (0x00RRGGBB).
    void DrawTinted(IDirect3DDevice9* device, int alpha, D3DCOLOR rgb);

    int width;
    int height;
    FadeVertex vertices[4];
};
