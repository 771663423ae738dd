/*
 * Checks textures made in two ways: CreateDynamic pairs a canvas in memory with a managed texture
 * that Upload fills from it, and LoadFromFile reads an image from disk. The tests write canvas
 * bytes or image files, then read texels back as 0xAARRGGBB values and compare them. Others follow
 * ownership: what is released on reload, on destruction and after the render device has let go,
 * and what remains when a step fails. One test exercises the GDI calls on their own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/RenderDevice.h"
#include "graphics/Texture.h"
#include "platform/d3d/FaultPoints.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/d3dx9.h"
#include "platform/faults.h"
#include "platform/gdi.h"
#include "tests/support/GraphicsSupport.h"

namespace {

namespace faults = platform::d3d::faults;

class TextureTest : public graphicstest::GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        hwnd = MakeWindow(64, 48);
        // When an ASSERT fails here, the test body is skipped but TearDown still runs, so TearDown
        // cannot count on a back buffer.
        ASSERT_TRUE(renderDevice.Init(hwnd, 64, 48, false));
        device = renderDevice.device;
        ASSERT_EQ(renderDevice.backBuffer->GetDC(&dc), D3D_OK);
    }

    void TearDown() override
    {
        // The back buffer is also gone once a test has called ReleaseAll, and that test has
        // returned the context itself.
        if (renderDevice.backBuffer)
            renderDevice.backBuffer->ReleaseDC(dc);
        renderDevice.ReleaseAll();
        GraphicsTest::TearDown();
    }

    void FillCanvas(Texture& texture, std::uint8_t value)
    {
        // Counts three bytes per pixel and no row padding, so it does not suit a 16-bit canvas.
        const std::size_t bytes = static_cast<std::size_t>(texture.canvas->width) * texture.canvas->height * 3;
        std::fill(texture.canvas->pixels, texture.canvas->pixels + bytes, value);
    }

    HWND hwnd = nullptr;
    RenderDevice renderDevice;
    // Borrowed from renderDevice, so not to be used after ReleaseAll.
    IDirect3DDevice9* device = nullptr;
    HDC dc = nullptr;
};

} // namespace

TEST_F(TextureTest, DynamicTextureIsBlackAndOpaqueWithOneManagedLevel)
{
    Texture texture;
    ASSERT_TRUE(texture.CreateDynamic(dc, device, 128, 128));
    EXPECT_EQ(texture.textureWidth, 128);
    EXPECT_EQ(texture.textureHeight, 128);
    ASSERT_NE(texture.canvas, nullptr);
    EXPECT_EQ(texture.canvas->width, 128);
    EXPECT_EQ(texture.canvas->header.biSize, 40u);
    EXPECT_EQ(texture.canvas->header.biHeight, 128);
    EXPECT_EQ(texture.canvas->header.biBitCount, 24);
    EXPECT_NE(texture.canvas->bitmap, nullptr);
    EXPECT_NE(texture.canvas->memoryDC, nullptr);
    ASSERT_NE(texture.texture, nullptr);
    EXPECT_EQ(texture.texture->GetLevelCount(), 1u);
    D3DSURFACE_DESC desc{};
    texture.texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    const std::vector<std::uint32_t> texels = graphicstest::ReadLevel(texture.texture, 0);
    ASSERT_EQ(texels.size(), 128u * 128u);
    for (std::uint32_t texel : texels)
        ASSERT_EQ(texel, 0xFF000000u);
}

TEST_F(TextureTest, CanvasBytesAreRedGreenBlueAndUploadWithFullAlpha)
{
    Texture texture;
    ASSERT_TRUE(texture.CreateDynamic(dc, device, 4, 2));
    texture.canvas->pixels[0] = 16;
    texture.canvas->pixels[1] = 32;
    texture.canvas->pixels[2] = 48;
    // Second row, last column.
    std::uint8_t* last = texture.canvas->pixels + (1 * 4 + 3) * 3;
    last[0] = 0xFF, last[1] = 0x00, last[2] = 0x80;
    ASSERT_TRUE(texture.Upload(device, 0, 0, 4, 2));
    const std::vector<std::uint32_t> texels = graphicstest::ReadLevel(texture.texture, 0);
    // 16, 32 and 48 are 0x10, 0x20 and 0x30: the first byte is red, unlike the blue-first order of
    // a GDI 24-bit bitmap.
    EXPECT_EQ(texels[0], 0xFF102030u);
    EXPECT_EQ(texels[7], 0xFFFF0080u);
    EXPECT_EQ(texels[1], 0xFF000000u);
}

// A canvas made with 16 bits holds one little-endian 5-5-5 word per pixel,
// as a 16-bit bitmap does: Upload reads two bytes per pixel from it, never
// three, and widens each five-bit channel to eight.
TEST_F(TextureTest, ASixteenBitCanvasUploadsTwoBytesPerPixel)
{
    Texture texture;
    ASSERT_TRUE(texture.CreateDynamic(dc, device, 4, 2));
    // The texture owns its canvas and frees it on destruction, so the old one is deleted here and
    // the new one must come from new.
    delete texture.canvas;
    texture.canvas = new DibCanvas;
    ASSERT_TRUE(texture.canvas->Create(dc, 4, 2, 16));
    auto put = [&](int pixel, std::uint16_t word) {
        texture.canvas->pixels[2 * pixel] = static_cast<std::uint8_t>(word);
        texture.canvas->pixels[2 * pixel + 1] = static_cast<std::uint8_t>(word >> 8);
    };
    put(0, 0x7FFF);
    put(1, 1 << 5);
    // Red is in bits 10 to 14, green in 5 to 9 and blue in 0 to 4, so this is full red with blue
    // 16.
    put(7, (31 << 10) | 16);
    ASSERT_TRUE(texture.Upload(device, 0, 0, 4, 2));
    const std::vector<std::uint32_t> texels = graphicstest::ReadLevel(texture.texture, 0);
    EXPECT_EQ(texels[0], 0xFFFFFFFFu);
    // Widening spreads five bits over the full range: 1 becomes 0x08, 16 becomes 0x84 and not
    // 0x80, and 31 becomes 0xFF.
    EXPECT_EQ(texels[1], 0xFF000800u);
    EXPECT_EQ(texels[2], 0xFF000000u);
    EXPECT_EQ(texels[7], 0xFFFF0084u);
}

// An upload rectangle (left, top, width, height) is held to the texture: a
// start before it clamps to zero while the end stays where it was, an end
// past it stops at its edge, a start past its end uploads nothing.
TEST_F(TextureTest, UploadRectanglesAreHeldToTheTexture)
{
    struct Case {
        int width, height;
        int left, top, rectWidth, rectHeight;
        int litLeft, litTop, litRight, litBottom; // the texels uploaded, right and bottom excluded
    };
    // Start -3 with width 8 ends at 5, so columns 0 to 4 are lit; start 2 with size 100 stops at
    // the edge, 4; start 9 lies past a width of 4 and lights nothing, yet Upload still reports
    // success.
    const Case cases[] = {
        {8, 2, -3, 0, 8, 2, 0, 0, 5, 2},
        {4, 4, 2, 2, 100, 100, 2, 2, 4, 4},
        {4, 4, 9, 0, 1, 4, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Texture texture;
        ASSERT_TRUE(texture.CreateDynamic(dc, device, c.width, c.height));
        // The canvas is filled throughout, so a texel that stays black shows that the upload left
        // it out.
        FillCanvas(texture, 0x40);
        ASSERT_TRUE(texture.Upload(device, c.left, c.top, c.rectWidth, c.rectHeight));
        const std::vector<std::uint32_t> texels = graphicstest::ReadLevel(texture.texture, 0);
        for (int row = 0; row < c.height; ++row)
            for (int column = 0; column < c.width; ++column) {
                const bool lit = column >= c.litLeft && column < c.litRight && row >= c.litTop && row < c.litBottom;
                EXPECT_EQ(texels[row * c.width + column], lit ? 0xFF404040u : 0xFF000000u)
                    << "upload " << c.left << "," << c.top << " " << c.rectWidth << "x" << c.rectHeight << ": row "
                    << row << " column " << column;
            }
    }
}

TEST_F(TextureTest, FailedLockLeavesTheTextureAsItWas)
{
    Texture texture;
    ASSERT_TRUE(texture.CreateDynamic(dc, device, 2, 2));
    FillCanvas(texture, 0x77);
    {
        // The canvas already holds 0x77, so a texel that is still black shows it was not copied.
        platform::faults::Scoped fault(faults::kLockRect);
        EXPECT_FALSE(texture.Upload(device, 0, 0, 2, 2));
    }
    EXPECT_EQ(graphicstest::ReadLevel(texture.texture, 0)[0], 0xFF000000u);
    Texture fileOnly;
    EXPECT_FALSE(fileOnly.Upload(device, 0, 0, 2, 2)) << "no canvas, nothing to upload";
}

TEST_F(TextureTest, CreateDynamicFailsWithoutATexture)
{
    Texture texture;
    platform::faults::Scoped fault(faults::kCreateTexture);
    EXPECT_FALSE(texture.CreateDynamic(dc, device, 16, 16));
    EXPECT_EQ(texture.texture, nullptr);
    EXPECT_EQ(texture.canvas, nullptr);
    // The size is stored even though no texture was made, so it cannot tell whether creation
    // succeeded; texture and canvas can.
    EXPECT_EQ(texture.textureWidth, 16);
}

TEST_F(TextureTest, MissingOrOverlongFileGivesNoTexture)
{
    Texture texture;
    EXPECT_FALSE(texture.LoadFromFile(device, "data\\missing.bmp"));
    EXPECT_EQ(texture.texture, nullptr);
    EXPECT_STREQ(texture.fileName, "data\\missing.bmp");
    // A valid file on disk, so that the forced failure below comes from the fault and not from a
    // missing file.
    WriteFile("data/ground.bmp", graphicstest::Bmp24(2, 2, [](int, int) { return 0x808080u; }));
    const std::string overlong = "data\\" + std::string(300, 'a') + ".bmp";
    EXPECT_FALSE(texture.LoadFromFile(device, overlong.c_str()));
    EXPECT_EQ(texture.texture, nullptr);
    {
        platform::faults::Scoped fault(faults::kCreateTextureFromFile);
        EXPECT_FALSE(texture.LoadFromFile(device, "data\\ground.bmp"));
    }
    EXPECT_TRUE(texture.LoadFromFile(device, "data\\GROUND.bmp")) << "names ignore letter case";
}

TEST_F(TextureTest, FileTextureHasTheFilesSizeFormatAndFullMipChain)
{
    // 4 x 2: left half dark, right half light; rows alike.
    WriteFile("data/ground.bmp",
              graphicstest::Bmp24(4, 2, [](int x, int) { return x < 2 ? 0x204060u : 0xA0C0E0u; }));
    platform::d3d::CallLog log;
    IDirect3DDevice9* recording = platform::d3d::CreateRecordingDevice(device, &log);
    Texture texture;
    ASSERT_TRUE(texture.LoadFromFile(recording, "data\\ground.bmp"));
    recording->Release();
    ASSERT_EQ(log.Count("CreateTexture"), 1);
    // A level count of 0 asks Direct3D for the full chain: 4 x 2, 2 x 1 and 1 x 1.
    EXPECT_EQ(log.Texts()[0], "CreateTexture(4, 2, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED)");

    ASSERT_EQ(texture.texture->GetLevelCount(), 3u);
    EXPECT_EQ(graphicstest::ReadLevel(texture.texture, 0),
              (std::vector<std::uint32_t>{0xFF204060u, 0xFF204060u, 0xFFA0C0E0u, 0xFFA0C0E0u, 0xFF204060u,
                                          0xFF204060u, 0xFFA0C0E0u, 0xFFA0C0E0u}));
    // Each level 1 texel covers a 2 by 2 block inside one half, so the colours do not mix yet.
    EXPECT_EQ(graphicstest::ReadLevel(texture.texture, 1), (std::vector<std::uint32_t>{0xFF204060u, 0xFFA0C0E0u}));
    // The last level averages everything: (0x20 + 0xA0) / 2 = 0x60 and so on.
    EXPECT_EQ(graphicstest::ReadLevel(texture.texture, 2), std::vector<std::uint32_t>{0xFF6080A0u});
}

TEST_F(TextureTest, OddSizesWeighTexelsByTheAreaTheyCover)
{
    // 3 x 1: 0, 90, 180 in red. Level 1 is 1 x 1 and covers all three equally.
    WriteFile("data/odd.bmp", graphicstest::Bmp24(3, 1, [](int x, int) { return static_cast<std::uint32_t>(x * 90) << 16; }));
    Texture texture;
    ASSERT_TRUE(texture.LoadFromFile(device, "data\\odd.bmp"));
    ASSERT_EQ(texture.texture->GetLevelCount(), 2u);
    // (0 + 90 + 180) / 3 = 90 = 0x5A; averaging just the first two texels would give 45.
    EXPECT_EQ(graphicstest::ReadLevel(texture.texture, 1), std::vector<std::uint32_t>{0xFF5A0000u});
}

TEST_F(TextureTest, PngWithAlphaKeepsItsAlpha)
{
    // The first pixel is fully transparent yet white, which shows that colour is not multiplied by
    // alpha.
    WriteFile("data/title.png", graphicstest::Png(2, 2, {0x00FFFFFFu, 0x80FF0000u, 0xFF00FF00u, 0x400000FFu}, true));
    Texture texture;
    ASSERT_TRUE(texture.LoadFromFile(device, "data\\title.png"));
    D3DSURFACE_DESC desc{};
    texture.texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(graphicstest::ReadLevel(texture.texture, 0),
              (std::vector<std::uint32_t>{0x00FFFFFFu, 0x80FF0000u, 0xFF00FF00u, 0x400000FFu}));
}

TEST_F(TextureTest, ExplicitSizeResamplesTheImage)
{
    WriteFile("data/big.bmp", graphicstest::Bmp24(4, 4, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; }));
    IDirect3DTexture9* small = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device, "data\\big.bmp", 2, 2, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                           D3DX_FILTER_TRIANGLE, D3DX_FILTER_TRIANGLE, 0, nullptr, nullptr, &small),
              D3D_OK);
    // Each 2 by 2 block holds two white and two black texels, 510 / 4 = 127.5, rounded up to 0x80.
    EXPECT_EQ(graphicstest::ReadLevel(small, 0), std::vector<std::uint32_t>(4, 0xFF808080u));
    small->Release();
}

TEST_F(TextureTest, TexturesOutliveTheRenderDevicesRelease)
{
    WriteFile("data/light1.bmp", graphicstest::Bmp24(8, 8, [](int, int) { return 0xFFFFFFu; }));
    auto fileTexture = std::make_unique<Texture>();
    auto dynamicTexture = std::make_unique<Texture>();
    ASSERT_TRUE(fileTexture->LoadFromFile(device, "data\\light1.bmp"));
    ASSERT_TRUE(dynamicTexture->CreateDynamic(dc, device, 128, 128));
    // Bound while the device goes away, so the device's own hold on the texture is tested too.
    device->SetTexture(0, fileTexture->texture);
    // The context belongs to the back buffer and is returned before that surface goes.
    renderDevice.backBuffer->ReleaseDC(dc);
    renderDevice.ReleaseAll();
    renderDevice.ReleaseAll();
    EXPECT_EQ(renderDevice.device, nullptr);
    // As the program-lifetime objects do at exit: after the device's owner let go.
    FillCanvas(*dynamicTexture, 0x20);
    // A null device is enough here, since the texels are written through the texture.
    EXPECT_TRUE(dynamicTexture->Upload(nullptr, 0, 0, 128, 128));
    fileTexture.reset();
    dynamicTexture.reset();
}

TEST_F(TextureTest, CanvasTakesItsGdiObjectsWithIt)
{
    const int before = platform::gdi::LiveObjectCount();
    {
        Texture texture;
        ASSERT_TRUE(texture.CreateDynamic(dc, device, 16, 16));
        // Two objects per canvas: the bitmap and its memory context. Counting from before leaves
        // out those made earlier.
        EXPECT_EQ(platform::gdi::LiveObjectCount(), before + 2);
        ASSERT_TRUE(texture.CreateDynamic(dc, device, 8, 8)) << "a second creation replaces the first";
        EXPECT_EQ(platform::gdi::LiveObjectCount(), before + 2);
    }
    EXPECT_EQ(platform::gdi::LiveObjectCount(), before);
}

TEST(GdiTest, BitmapsAndContextsCheckTheirHandles)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);
    // The last byte of the section, index 23; writing it relies on the padded size having been
    // allocated.
    static_cast<std::uint8_t*>(bits)[2 * 12 - 1] = 1; // rows of 9 bytes padded to 12
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    // The result is the bitmap selected before, and a new context here has none.
    EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(bitmap)) << "still selected";
    // Deleting the context ends the selection, which is why the bitmap can be deleted next.
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc)) << "a stale context";
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));

    // In turn: zero width, a width of 9000, 7 bits per pixel, and two planes where GDI requires
    // one.
    const BITMAPINFOHEADER refused[] = {
        {sizeof(BITMAPINFOHEADER), 0, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0},
        {sizeof(BITMAPINFOHEADER), 9000, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0},
        {sizeof(BITMAPINFOHEADER), 3, 2, 1, 7, BI_RGB, 0, 0, 0, 0, 0},
        {sizeof(BITMAPINFOHEADER), 3, 2, 2, 24, BI_RGB, 0, 0, 0, 0, 0},
    };
    for (const BITMAPINFOHEADER& header : refused) {
        info.bmiHeader = header;
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        // bits still held the first section's address, so the null shows that a refusal clears it.
        EXPECT_EQ(bits, nullptr);
    }
}

TEST_F(TextureTest, ASecondLoadLetsGoOfTheFirstTexture)
{
    WriteFile("data/a.bmp", graphicstest::Bmp24(2, 2, [](int, int) { return 0x010203u; }));
    WriteFile("data/b.bmp", graphicstest::Bmp24(4, 4, [](int, int) { return 0x040506u; }));
    Texture texture;
    ASSERT_TRUE(texture.LoadFromFile(device, "data\\a.bmp"));
    IDirect3DTexture9* first = texture.texture;
    // Our own reference keeps the first texture alive after the reload, so its address cannot be
    // reused and the comparison below means something.
    first->AddRef();
    ASSERT_TRUE(texture.LoadFromFile(device, "data\\b.bmp"));
    EXPECT_NE(texture.texture, first);
    EXPECT_EQ(first->Release(), 0u) << "the texture held only our reference";
    EXPECT_STREQ(texture.fileName, "data\\b.bmp");
}
