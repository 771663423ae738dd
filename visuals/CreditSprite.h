// The credit image in the bottom-right corner during the finish.
#pragma once

#include "graphics/Texture.h"
#include "visuals/Sprite.h"

class CreditSprite : public Sprite {
public:
    CreditSprite();
    ~CreditSprite() override;
    bool Init(RenderDevice* renderDevice, int screenWidth, int screenHeight);
    // The sprite's own Draw stays callable beside this one.
    using Sprite::Draw;
    void Draw(IDirect3DDevice9* device, int alpha);

    Texture picture;
    D3DXVECTOR2 drawPosition;
    D3DXVECTOR2 drawScale;
};
