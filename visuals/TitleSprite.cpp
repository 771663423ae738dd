/*
 * Loads the title picture and draws it at the opacity and zoom the caller gives. Init keeps the
 * screen size because Draw works out the position afresh on each call, which is what holds the
 * image centred while the zoom changes. Init must succeed before Draw.
 */
#include "visuals/TitleSprite.h"

#include "graphics/RenderDevice.h"

namespace {

// The layout takes the title as this size, whatever the file's real size.
constexpr int kTitleSize = 256;

} // namespace

TitleSprite::TitleSprite() : screenWidth(0), screenHeight(0), drawPosition{0.0f, 0.0f}, drawScale{0.0f, 0.0f} {}

// The picture goes first, then the platform sprite (the base).
TitleSprite::~TitleSprite() = default;

bool TitleSprite::Init(RenderDevice* renderDevice, int width, int height)
{
    if (!picture.LoadFromFile(renderDevice->device, "data\\title.png"))
        return false;
    picture.textureWidth = kTitleSize;
    picture.textureHeight = kTitleSize;
    screenWidth = width;
    screenHeight = height;
    drawPosition = {static_cast<float>((width - kTitleSize) / 2), static_cast<float>((height - kTitleSize) / 2)};
    drawScale = {1.0f, 1.0f};
    return Create(&picture, renderDevice);
}

void TitleSprite::Draw(IDirect3DDevice9*, int alpha, float zoom)
{
    const D3DXVECTOR2 scale = {zoom * drawScale.x, zoom * drawScale.y};
    // On a screen 1024 pixels wide, zoom 0.5 makes the title 128 wide, so it starts at (1024 -
    // 128) / 2 = 448.
    drawPosition.x = static_cast<float>((screenWidth - static_cast<int>(kTitleSize * scale.x)) / 2);
    drawPosition.y = static_cast<float>((screenHeight - static_cast<int>(kTitleSize * scale.y)) / 2);
    sprite->Begin();
    sprite->Draw(picture.texture, nullptr, &scale, nullptr, 0.0f, &drawPosition, WhiteAt(alpha));
    sprite->End();
}
