// A picture from the network that enters above the top edge of the screen,
// sinks four pixels a frame and fades out by the middle of the screen.
#pragma once

#include "graphics/Texture.h"
#include "platform/d3dx9.h"
#include "platform/gdi.h"
#include "visuals/Sprite.h"

class RenderDevice;

class FloatingImage : public Sprite {
public:
    FloatingImage();
    ~FloatingImage() override;

    virtual bool Init(HDC dc, RenderDevice* renderDevice, int width, int height);

    // False while the image is still falling.
    bool Start(IDirect3DDevice9* device, const BYTE* pictureBytes);
    void Move();
    // The sprite's own Draw stays callable beside this one.
    using Sprite::Draw;
    void Draw(IDirect3DDevice9* device);

    // The opacity byte at `y` on a screen `height` pixels high.
    static int OpacityAt(float y, int height);

    BYTE active;
    INT screenWidth;
    INT screenHeight;
    Texture picture;
    D3DXVECTOR2 drawPosition;
};
