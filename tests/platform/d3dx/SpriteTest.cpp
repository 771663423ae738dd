// The utility library's sprite, drawn through the real device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d/FaultPoints.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/faults.h"
#include "tests/support/DeviceFixture.h"

namespace {

using namespace rendertest;

// Owns one sprite and the textures made through Texture, and releases them in TearDown while the
// device still exists.
class SpriteTest : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
    }
    void TearDown() override
    {
        for (IDirect3DTexture9* t : textures)
            t->Release();
        // TearDown runs even when SetUp stopped at a failed assertion, so the sprite can still be
        // null here.
        if (sprite)
            sprite->Release();
        DeviceFixture::TearDown();
    }

    // The fixture keeps the reference and releases it in TearDown, so tests must not release the
    // result. The vector has to hold width * height texels; its size is not checked.
    IDirect3DTexture9* Texture(int width, int height, const std::vector<std::uint32_t>& texels)
    {
        IDirect3DTexture9* t = MakeTexture(width, height, texels.data());
        textures.push_back(t);
        return t;
    }

    // Draws one sprite in a Begin/End pair of its own, with no rotation. A null source takes the
    // whole texture and a null scale means unit size. A failed assertion returns from this helper
    // only, and the calling test carries on.
    void DrawSprite(IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR2* scale, float x, float y,
                    D3DCOLOR colour)
    {
        D3DXVECTOR2 at{x, y};
        ASSERT_EQ(sprite->Begin(), D3D_OK);
        ASSERT_EQ(sprite->Draw(texture, source, scale, nullptr, 0.0f, &at, colour), D3D_OK);
        ASSERT_EQ(sprite->End(), D3D_OK);
    }

    static std::uint32_t At(const Image& image, int x, int y)
    {
        // Pixels are stored row by row. The mask drops the alpha byte, so results compare as
        // 0xRRGGBB; coordinates are not checked against the image.
        return image.pixels[y * image.width + x] & 0x00FFFFFFu;
    }

    ID3DXSprite* sprite = nullptr;
    std::vector<IDirect3DTexture9*> textures;
};

// Gives neighbouring texels different colours, so a shift by one pixel shows. Texel (16, 8) has
// red 64, green 64 and blue 16*7 + 8*13 = 216, that is 0xFF4040D8. Texel (0, 0) is plain black.
std::vector<std::uint32_t> OpaquePattern(int width, int height)
{
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texels[y * width + x] = 0xFF000000u | static_cast<std::uint32_t>((x * 4) & 0xFF) << 16 |
                                    static_cast<std::uint32_t>((y * 8) & 0xFF) << 8 |
                                    static_cast<std::uint32_t>((x * 7 + y * 13) & 0xFF);
    return texels;
}

TEST_F(SpriteTest, IntegerPositionAtUnitScaleReproducesTexelsExactly)
{
    std::vector<std::uint32_t> texels = OpaquePattern(64, 32);
    ClearTo(0xFF000000u);
    // White at full alpha leaves the texels unchanged when they are modulated, so any difference
    // comes from placement or filtering.
    DrawSprite(Texture(64, 32, texels), nullptr, nullptr, 192, 112, 0xFFFFFFFFu);
    Image frame = Present();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(At(frame, 192 + x, 112 + y), texels[y * 64 + x] & 0x00FFFFFFu) << x << ", " << y;
    // The image covers x 192..255 and y 112..143. These three pixels lie just outside its left,
    // right and bottom edges and must keep the black of the clear.
    EXPECT_EQ(At(frame, 191, 112), 0u);
    EXPECT_EQ(At(frame, 256, 112), 0u);
    EXPECT_EQ(At(frame, 192, 144), 0u);
}

// After the fade quad's closing states (ALPHAOP left at DISABLE) the
// sprite's own stage set-up makes the texel's alpha count. A texel of
// (200, 100, 50) with alpha 128 over blue (0, 0, 255):
//   colour alpha 255: a = 128; 200*128/255 = 100.4, 100*128/255 = 50.2, (50*128 + 255*127)/255 = 152.1
//   colour alpha 127: a = 128*127/255 = 63.7 -> 64; 200*64/255 = 50.2, 100*64/255 = 25.1,
//                     (50*64 + 255*191)/255 = 203.55 -> 204
TEST_F(SpriteTest, HalfTransparentTexelBlendsAsComputedByHand)
{
    // The bytes are alpha 0x80 = 128, red 0xC8 = 200, green 0x64 = 100 and blue 0x32 = 50.
    IDirect3DTexture9* texture = Texture(1, 1, {0x80C86432u});
    struct Case {
        D3DCOLOR colour;
        // The hand-computed channels packed as 0xRRGGBB: (100, 50, 152) is 0x643298 and (50, 25,
        // 204) is 0x3219CC.
        std::uint32_t expected;
    } cases[] = {{0xFFFFFFFFu, 0x643298u}, {0x7FFFFFFFu, 0x3219CCu}};
    for (const Case& c : cases) {
        // Each case starts again from plain blue; without the clear, the second would blend over
        // the first one's result.
        ClearTo(0xFF0000FFu);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        DrawSprite(texture, nullptr, nullptr, 10, 10, c.colour);
        Image frame = Present();
        EXPECT_EQ(At(frame, 10, 10), c.expected) << std::hex << c.colour;
        // One texel at unit scale covers exactly one pixel, so its right-hand neighbour stays
        // blue.
        EXPECT_EQ(At(frame, 11, 10), 0x0000FFu);
    }
}

TEST_F(SpriteTest, SourceRectangleAndScalePlaceTheImage)
{
    std::vector<std::uint32_t> texels = OpaquePattern(64, 32);
    IDirect3DTexture9* texture = Texture(64, 32, texels);
    ClearTo(0xFF000000u);
    // Right and bottom are exclusive, so this takes columns 16..47 and rows 8..23.
    RECT source{16, 8, 48, 24};
    D3DXVECTOR2 scale{2.0f, 2.0f};
    DrawSprite(texture, &source, &scale, 100, 50, 0xFFFFFFFFu);
    Image frame = Present();
    // 32 x 16 texels doubled: pixels 100..163 by 50..81.
    for (int y = 45; y < 90; ++y)
        for (int x = 95; x < 170; ++x) {
            bool inside = x >= 100 && x < 164 && y >= 50 && y < 82;
            // Non-black can stand for "drawn" because the source starts at column 16, where the
            // pattern's red is already 16 * 4 = 64. The black texel at (0, 0) lies outside the
            // rectangle.
            ASSERT_EQ(At(frame, x, y) != 0, inside) << x << ", " << y;
        }
    // MatchGolden returns an empty string on a match, so a failure prints its message.
    EXPECT_EQ(MatchGolden("sprite_source_scale", frame), "");
}

TEST_F(SpriteTest, ColourAndAlphaModulateTheImage)
{
    std::vector<std::uint32_t> texels = OpaquePattern(64, 64);
    IDirect3DTexture9* texture = Texture(64, 64, texels);
    ClearTo(0xFF204060u);
    // Unchanged, about half alpha with a tint, quarter alpha, and opaque grey that halves the
    // colours.
    const D3DCOLOR colours[] = {0xFFFFFFFFu, 0x7FFFE8ACu, 0x40FFFFFFu, 0xFF808080u};
    for (int i = 0; i < 4; ++i)
        DrawSprite(texture, nullptr, nullptr, 20.0f + 150.0f * i, 100, colours[i]);
    // The axes scale separately: 64 x 64 texels become 32 x 48 pixels.
    D3DXVECTOR2 half{0.5f, 0.75f};
    DrawSprite(texture, nullptr, &half, 300, 300, 0xFFFFFFFFu);
    EXPECT_EQ(MatchGolden("sprite_colour_alpha", Present()), "");
}

TEST_F(SpriteTest, EndPutsBackEveryStateBeginChanged)
{
    ClearTo(0xFF000000u);
    // The values set here differ from those Begin needs. Had they been the same, a state that End
    // forgot to restore would go unnoticed.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    IDirect3DTexture9* bound = Texture(4, 4, std::vector<std::uint32_t>(16, 0xFF00FF00u));
    device->SetTexture(0, bound);
    // A copy, not a reference: it has to keep the old values while the sprite changes the device.
    platform::render::DrawState before = *platform::d3d::DeviceState(device);

    // A different texture from the bound one, so the pointer comparison at the end can tell
    // whether the old binding came back.
    IDirect3DTexture9* image = Texture(8, 8, std::vector<std::uint32_t>(64, 0xFFFFFFFFu));
    ASSERT_EQ(sprite->Begin(), D3D_OK);
    // A reference to the device's live state, read before Draw, so these checks show what Begin
    // itself has set.
    const platform::render::DrawState& during = *platform::d3d::DeviceState(device);
    EXPECT_EQ(during.renderStates[D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(TRUE));
    EXPECT_EQ(during.renderStates[D3DRS_ZENABLE], static_cast<DWORD>(D3DZB_FALSE));
    EXPECT_EQ(during.renderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(during.stageStates[0][D3DTSS_ALPHAOP], static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(during.stageStates[1][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(during.samplerStates[0][D3DSAMP_ADDRESSU], static_cast<DWORD>(D3DTADDRESS_CLAMP));
    D3DXVECTOR2 at{0, 0};
    ASSERT_EQ(sprite->Draw(image, nullptr, nullptr, nullptr, 0, &at, 0xFFFFFFFFu), D3D_OK);
    ASSERT_EQ(sprite->End(), D3D_OK);

    const platform::render::DrawState& after = *platform::d3d::DeviceState(device);
    // Whole arrays are compared, so a state that is changed but not checked by name above is
    // caught as well.
    EXPECT_EQ(std::memcmp(before.renderStates, after.renderStates, sizeof before.renderStates), 0);
    EXPECT_EQ(std::memcmp(before.stageStates, after.stageStates, sizeof before.stageStates), 0);
    EXPECT_EQ(std::memcmp(before.samplerStates, after.samplerStates, sizeof before.samplerStates), 0);
    EXPECT_EQ(before.fvf, after.fvf);
    EXPECT_EQ(before.texture, after.texture);
}

TEST_F(SpriteTest, DrawOutsideBeginAndASecondBeginAreRefused)
{
    IDirect3DTexture9* image = Texture(8, 8, std::vector<std::uint32_t>(64, 0xFFFFFFFFu));
    D3DXVECTOR2 at{0, 0};
    EXPECT_EQ(sprite->Draw(image, nullptr, nullptr, nullptr, 0, &at, 0xFFFFFFFFu), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
    ASSERT_EQ(sprite->Begin(), D3D_OK);
    EXPECT_EQ(sprite->Begin(), D3DERR_INVALIDCALL);
    // End still succeeds, so the refused second Begin has left the first one open.
    EXPECT_EQ(sprite->End(), D3D_OK);
}

TEST_F(SpriteTest, LostAndResetDeviceKeepDrawing)
{
    std::vector<std::uint32_t> texels = OpaquePattern(16, 16);
    IDirect3DTexture9* texture = Texture(16, 16, texels);
    // The calls come in the order of a device reset: the sprite lets go first and is set up again
    // afterwards, then has to draw without being created anew.
    EXPECT_EQ(sprite->OnLostDevice(), D3D_OK);
    EXPECT_EQ(sprite->OnResetDevice(), D3D_OK);
    ClearTo(0xFF000000u);
    DrawSprite(texture, nullptr, nullptr, 5, 5, 0xFFFFFFFFu);
    EXPECT_EQ(At(Present(), 5, 5), texels[0] & 0x00FFFFFFu);
}

TEST_F(SpriteTest, CreationFailsWhenItsSwitchIsArmed)
{
    platform::faults::Scoped refuse(platform::d3d::faults::kCreateSprite);
    // A non-null start value, so the check for null below proves that the failing call wrote to
    // the pointer. It is never dereferenced.
    ID3DXSprite* other = reinterpret_cast<ID3DXSprite*>(1);
    EXPECT_TRUE(FAILED(D3DXCreateSprite(device, &other)));
    EXPECT_EQ(other, nullptr);
    // The switch is still armed here; a null device has to give this exact code.
    EXPECT_EQ(D3DXCreateSprite(nullptr, &other), D3DERR_INVALIDCALL);
}

} // namespace
