// Draws may run later than their calls: a texture's texels as they were at
// the draw are what the picture shows, even when they change or the texture
// goes before the frame is presented.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/DeviceFixture.h"

namespace {

using namespace rendertest;

// The field order and packing match the D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1 format that
// DrawQuad sets, because DrawPrimitiveUP reads this memory raw, one vertex every sizeof(Vertex)
// bytes.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

class DeferredDrawTest : public DeviceFixture {
protected:
    // Covers the top left 16 by 16 pixels, so the tests look at pixel (8, 8) for the quad and at
    // one far outside it for the clear colour.
    void DrawQuad(IDirect3DTexture9* texture, D3DCOLOR colour = 0xFFFFFFFFu)
    {
        Vertex quad[4] = {{0, 0, 0, 1, colour, 0, 0},
                          {0, 16, 0, 1, colour, 0, 1},
                          {16, 16, 0, 1, colour, 1, 1},
                          {16, 0, 0, 1, colour, 1, 0}};
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device->SetTexture(0, texture);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
        // In Direct3D 9 a bound texture is referenced by the device. Unbinding it here leaves the
        // test's own reference to decide when the texture goes, which the release test depends on.
        device->SetTexture(0, nullptr);
    }
};

TEST_F(DeferredDrawTest, ChangingTexelsAfterADrawLeavesThatDrawAlone)
{
    std::vector<std::uint32_t> red(16 * 16, 0xFFFF0000u);
    IDirect3DTexture9* texture = MakeTexture(16, 16, red.data());
    ClearTo(0xFF000000u);
    DrawQuad(texture);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Pitch is the length of a row in bytes and may be more than 16 texels, so rows are stepped on
    // a byte pointer before the cast.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                0xFF00FF00u;
    texture->UnlockRect(0);
    Image frame = Present();
    // Red is the texel at the time of the draw; green here would mean the draw read the texture
    // only at Present. The mask leaves alpha out.
    EXPECT_EQ(frame.pixels[8 * frame.width + 8] & 0x00FFFFFFu, 0xFF0000u);
    texture->Release();
}

void Fill(IDirect3DTexture9* texture, std::uint32_t texel)
{
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = texel;
    texture->UnlockRect(0);
}

// A frame that repeats the last one call for call is not drawn again; what
// differs, even only in texels changed between the frames, is.
TEST_F(DeferredDrawTest, ARepeatedFrameShowsTheSamePixelsAndAnyChangeIsDrawn)
{
    std::vector<std::uint32_t> red(16 * 16, 0xFFFF0000u);
    IDirect3DTexture9* texture = MakeTexture(16, 16, red.data());
    // Makes the same calls in the same order each time, so two frames differ only by the colour
    // passed or by what was done to the texture in between.
    auto frame = [&](D3DCOLOR colour) {
        ClearTo(0xFF000000u);
        DrawQuad(texture, colour);
        return Present();
    };
    const Image first = frame(0xFFFFFFFFu);
    const Image repeated = frame(0xFFFFFFFFu);
    EXPECT_EQ(repeated.pixels, first.pixels);
    EXPECT_EQ(repeated.pixels[8 * repeated.width + 8] & 0x00FFFFFFu, 0xFF0000u);

    const Image dimmer = frame(0xFF808080u);
    // The vertex colour scales the texel: 0xFF times 0x80 / 0xFF gives 0x80 in the red channel.
    EXPECT_EQ(dimmer.pixels[8 * dimmer.width + 8] & 0x00FFFFFFu, 0x800000u) << "other vertices";

    // The next frame repeats the dimmer one call for call, so the texels alone tell the two apart.
    Fill(texture, 0xFF00FF00u);
    const Image green = frame(0xFF808080u);
    EXPECT_EQ(green.pixels[8 * green.width + 8] & 0x00FFFFFFu, 0x008000u) << "texels changed between frames";

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0);
    device->BeginScene();
    inScene = true;
    DrawQuad(texture, 0xFF808080u);
    const Image otherClear = Present();
    // Pixel (100, 100) lies outside the quad, so it shows the clear colour and nothing else.
    EXPECT_EQ(otherClear.pixels[100 * otherClear.width + 100] & 0x00FFFFFFu, 0x0000FFu) << "another clear colour";
    texture->Release();
}

TEST_F(DeferredDrawTest, ReleasingATextureAfterADrawIsSafe)
{
    std::vector<std::uint32_t> blue(16 * 16, 0xFF0000FFu);
    IDirect3DTexture9* texture = MakeTexture(16, 16, blue.data());
    ClearTo(0xFF000000u);
    DrawQuad(texture);
    texture->Release();
    Image frame = Present();
    EXPECT_EQ(frame.pixels[8 * frame.width + 8] & 0x00FFFFFFu, 0x0000FFu);
}

} // namespace
