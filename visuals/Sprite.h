// A screen-space image drawn through the library's sprite, taking part in
// device loss and reset through the render device's resource list.
#pragma once

#include "graphics/DeviceResource.h"
#include "platform/d3dx9.h"

class RenderDevice;
class Texture;

class Sprite : public DeviceResource {
public:
    Sprite();
    ~Sprite() override;
    bool OnLostDevice(RenderDevice* renderDevice) override;
    bool OnResetDevice(RenderDevice* renderDevice) override;
    // Makes the platform sprite and registers with the render device.
    virtual bool Create(Texture* texture, RenderDevice* renderDevice);
    virtual void Draw(IDirect3DDevice9* device, const RECT* sourceRect, const D3DXVECTOR2* scaling,
                      const D3DXVECTOR2* rotationCentre, float rotation, const D3DXVECTOR2* translation,
                      D3DCOLOR colour);

    RenderDevice* owner;
    ID3DXSprite* sprite;
    Texture* image;
};

// White at the given opacity: the sprite's colour modulates the image.
constexpr D3DCOLOR WhiteAt(int alpha)
{
    return (static_cast<D3DCOLOR>(alpha & 0xFF) << 24) | 0x00FFFFFFu;
}
