/*
 * Wraps an ID3DXSprite: Create makes it and registers this object with the render device, the two
 * device callbacks pass loss and reset on to it, and the destructor releases it. The image and
 * owner pointers are only borrowed and are not released here. Draw needs a successful Create
 * first.
 */
#include "visuals/Sprite.h"

#include <cstdio>

#include "graphics/RenderDevice.h"
#include "graphics/Texture.h"
#include "platform/runtime.h"

Sprite::Sprite() : owner(nullptr), sprite(nullptr), image(nullptr) {}

Sprite::~Sprite()
{
    if (sprite) {
        sprite->OnLostDevice();
        sprite->Release();
        sprite = nullptr;
    }
}

bool Sprite::OnLostDevice(RenderDevice*)
{
    if (sprite)
        sprite->OnLostDevice();
    return true;
}

bool Sprite::OnResetDevice(RenderDevice*)
{
    if (sprite)
        sprite->OnResetDevice();
    return true;
}

bool Sprite::Create(Texture* texture, RenderDevice* renderDevice)
{
    if (const HRESULT made = D3DXCreateSprite(renderDevice->device, &sprite); FAILED(made)) {
        sprite = nullptr;
        char reason[48];
        std::snprintf(reason, sizeof reason, "D3DXCreateSprite answered 0x%08X", static_cast<unsigned>(made));
        platform::NoteFailure(reason);
        return false;
    }
    image = texture;
    owner = renderDevice;
    // Registering comes last, so an object whose sprite could not be made is not put on the list.
    renderDevice->AddResource(this);
    return true;
}

void Sprite::Draw(IDirect3DDevice9*, const RECT* sourceRect, const D3DXVECTOR2* scaling,
                  const D3DXVECTOR2* rotationCentre, float rotation, const D3DXVECTOR2* translation, D3DCOLOR colour)
{
    sprite->Begin();
    sprite->Draw(image->texture, sourceRect, scaling, rotationCentre, rotation, translation, colour);
    sprite->End();
}
