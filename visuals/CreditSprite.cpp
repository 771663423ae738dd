/*
 * Loads the credit picture, places it against the bottom-right corner of the screen and draws it
 * at the opacity the caller gives. Init must succeed before Draw, which uses the sprite that
 * Create makes.
 */
#include "visuals/CreditSprite.h"

#include "graphics/RenderDevice.h"

namespace {

// The layout takes the credit as this size, whatever the file's real size.
constexpr int kCreditWidth = 256;
constexpr int kCreditHeight = 64;

} // namespace

CreditSprite::CreditSprite() : drawPosition{0.0f, 0.0f}, drawScale{0.0f, 0.0f} {}

CreditSprite::~CreditSprite() = default;

bool CreditSprite::Init(RenderDevice* renderDevice, int width, int height)
{
    if (!picture.LoadFromFile(renderDevice->device, "data\\CopyRight.png"))
        return false;
    // This is the picture's top-left corner: (768, 704) on a 1024 x 768 screen.
    drawPosition = {static_cast<float>(width - kCreditWidth), static_cast<float>(height - kCreditHeight)};
    picture.textureWidth = kCreditWidth;
    picture.textureHeight = kCreditHeight;
    drawScale = {1.0f, 1.0f};
    return Create(&picture, renderDevice);
}

void CreditSprite::Draw(IDirect3DDevice9*, int alpha)
{
    sprite->Begin();
    sprite->Draw(picture.texture, nullptr, &drawScale, nullptr, 0.0f, &drawPosition, WhiteAt(alpha));
    sprite->End();
}
