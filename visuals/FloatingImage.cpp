#include "visuals/FloatingImage.h"

#include <algorithm>
#include <cstring>

#include "graphics/RenderDevice.h"
#include "platform/crt.h"

namespace {

constexpr int kSide = 128;
constexpr int kPictureBytes = kSide * kSide * 3;
// Images start fully above the screen and at least 160 pixels from its
// right edge.
constexpr float kStartY = -120.0f;
constexpr int kRightMargin = 160;
constexpr float kFallPerFrame = 4.0f;
// The bottom eight rows of a picture are never shown.
constexpr RECT kShownPart = {0, 0, 128, 120};
// A warm tint: the colour that multiplies the picture.
constexpr DWORD kTint = 0x00FFE8AC;

// A place across the screen from the program's one pseudo-random stream,
// which the tree's lights share.
float RandomColumn(int screenWidth)
{
    return static_cast<float>(platform::rand() % (screenWidth - kRightMargin));
}

} // namespace

FloatingImage::FloatingImage() : active(0), screenWidth(0), screenHeight(0), drawPosition{0.0f, 0.0f} {}

FloatingImage::~FloatingImage() = default;

bool FloatingImage::Init(HDC dc, RenderDevice* renderDevice, int width, int height)
{
    if (!picture.CreateDynamic(dc, renderDevice->device, kSide, kSide))
        return false;
    screenWidth = width;
    screenHeight = height;
    drawPosition = D3DXVECTOR2{RandomColumn(screenWidth), kStartY};
    return Create(&picture, renderDevice);
}

bool FloatingImage::Start(IDirect3DDevice9* device, const BYTE* pictureBytes)
{
    if (active)
        return false;
    drawPosition.x = RandomColumn(screenWidth);
    drawPosition.y = kStartY;
    std::memcpy(picture.canvas->pixels, pictureBytes, kPictureBytes);
    picture.Upload(device, 0, 0, kSide, kSide);
    active = 1;
    return true;
}

void FloatingImage::Move()
{
    if (!active)
        return;
    drawPosition.y += kFallPerFrame;
    if (drawPosition.y > static_cast<float>(screenHeight))
        active = 0;
}

int FloatingImage::OpacityAt(float y, int height)
{
    const int half = height / 2;
    const int a = static_cast<int>((static_cast<float>(half) - y) / static_cast<float>(half) * 255.0f);
    return std::clamp(a, 0, 255) / 2;
}

void FloatingImage::Draw(IDirect3DDevice9*)
{
    if (!active)
        return;
    const DWORD colour = (static_cast<DWORD>(OpacityAt(drawPosition.y, screenHeight)) << 24) | kTint;
    sprite->Begin();
    sprite->Draw(picture.texture, &kShownPart, nullptr, nullptr, 0.0f, &drawPosition, colour);
    sprite->End();
}
