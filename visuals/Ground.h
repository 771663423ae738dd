// The textured square the tree stands on: 60 x 60 units in the plane y = 0.
#pragma once

#include "graphics/Matrix4.h"
#include "graphics/Texture.h"

struct GroundVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

class Ground : public Texture {
public:
    Ground();
    ~Ground() override;
    // A missing image is no failure: the ground is then plain white.
    bool Init(IDirect3DDevice9* device);
    // Leaves lighting off and clockwise culling for the tree drawn next.
    void Draw(IDirect3DDevice9* device, const Matrix4& world);

    GroundVertex groundVertices[4];
};
