// The title image, centred on the screen while the title step shows.
#pragma once

#include "graphics/Texture.h"
#include "visuals/Sprite.h"

class TitleSprite : public Sprite {
public:
    TitleSprite();
    ~TitleSprite() override;
    bool Init(RenderDevice* renderDevice, int screenWidth, int screenHeight);
    // The sprite's own Draw stays callable beside this one.
    using Sprite::Draw;
    // Opacity 0..255; the image stays centred whatever the zoom.
    void Draw(IDirect3DDevice9* device, int alpha, float zoom);

    Texture picture;
    int screenWidth;
    int screenHeight;
    D3DXVECTOR2 drawPosition;
    D3DXVECTOR2 drawScale;
};
