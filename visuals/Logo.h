// The logo model and its image, read at start-up; nothing draws it.
#pragma once

#include "graphics/SceneObject.h"
#include "graphics/Texture.h"
#include "graphics/XMesh.h"

class Logo : public XMesh, public SceneObject {
public:
    Logo();
    ~Logo() override;
    // Fails only when the model cannot be loaded; the image is optional.
    bool Init(IDirect3DDevice9* device);
    void Render(IDirect3DDevice9* device, const Matrix4& parent) override;
    virtual void Draw(IDirect3DDevice9* device);

    Texture picture;
};
