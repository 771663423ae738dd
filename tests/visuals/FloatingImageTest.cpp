/*
 * Checks a field of 24 falling pictures, from the places they draw at start-up to the quads that
 * reach the device. The fixture starts the application and borrows its field and device; the tests
 * then drive the field or single images directly, or run real frames with a received picture in
 * place. Spawn counts its calls and tries to start an image on the 19th, Update moves the falling
 * ones down, and Draw skips the inactive ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "network/PeerLink.h"
#include "platform/crt.h"
#include "platform/runtime.h"
#include "tests/support/SceneApp.h"
#include "tests/support/RandomStream.h"
#include "visuals/FloatingImageField.h"

namespace {

// Mirrors the bytes of the recorded sprite vertices, which the tests copy straight into it, so
// field order and the total of 28 bytes must match what the sprite drawing submits.
struct SpriteVertex {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};

class FloatingImageTest : public scenetest::SceneApp {
protected:
    void SetUp() override
    {
        SceneApp::SetUp();
        CopyDefaultAssets();
        ASSERT_TRUE(StartApp());
        ASSERT_NE(app.floatingImages, nullptr);
        field = app.floatingImages;
        device = app.renderDevice.device;
        // The picture is 128 x 128 pixels of 3 bytes. Steps of 13 make the channels of a pixel
        // differ, so a swap shows up: the first pixel is 1, 14, 27.
        for (std::size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<BYTE>(i * 13 + 1);
    }

    // Calls Spawn until one call tries to start an image; answers its result.
    bool SpawnAttempt()
    {
        // The first 18 calls must only count. This needs spawnCounter to be 0 on entry, so calling
        // Spawn on its own beforehand would make these checks fail.
        for (int call = 1; call < 19; ++call)
            EXPECT_FALSE(field->Spawn(device, picture.data())) << "call " << call << " of 19";
        return field->Spawn(device, picture.data());
    }

    std::vector<int> ActiveImages() const
    {
        std::vector<int> active;
        for (int i = 0; i < kFloatingImageCount; ++i)
            if (field->images[i].active)
                active.push_back(i);
        return active;
    }

    FloatingImageField* field = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::vector<BYTE> picture = std::vector<BYTE>(49152);
};

} // namespace

TEST_F(FloatingImageTest, InitMakesTwentyFourInactiveImagesAboveTheScreen)
{
    ASSERT_NE(field->images, nullptr);
    EXPECT_EQ(field->spawnCounter, 0);
    for (int i = 0; i < kFloatingImageCount; ++i) {
        const FloatingImage& image = field->images[i];
        EXPECT_EQ(image.active, 0);
        EXPECT_EQ(image.screenWidth, 640);
        EXPECT_EQ(image.screenHeight, 480);
        EXPECT_FLOAT_EQ(image.drawPosition.y, -120.0f);
        EXPECT_GE(image.drawPosition.x, 0.0f);
        EXPECT_LE(image.drawPosition.x, 479.0f);
        EXPECT_EQ(image.picture.textureWidth, 128);
        // The image points into itself, at its own picture, so a plain memberwise copy would still
        // refer to the picture of the original.
        EXPECT_EQ(image.image, &image.picture);
    }
}

// The images take their places from the platform's one stream: the 24 of
// start-up first, then one per picture started; the C library's generator
// is never drawn from, and a reseed of the stream reaches the pictures.
TEST_F(FloatingImageTest, PlacesComeFromThePlatformsStreamInTurn)
{
    // A fresh stream starts where the platform's did, so it replays start-up as long as that took
    // one output per image, in index order.
    testsupport::RandomStream stream;
    for (int i = 0; i < kFloatingImageCount; ++i)
        EXPECT_EQ(field->images[i].drawPosition.x, static_cast<float>(stream.Next() % 480)) << "image " << i;
    std::srand(7);
    const int libraryFirst = std::rand();
    // Seeding again rewinds the library generator to just before libraryFirst. Had Start drawn
    // from it, the rand() below would return the second output instead.
    std::srand(7);
    ASSERT_TRUE(field->images[0].Start(device, picture.data()));
    EXPECT_EQ(field->images[0].drawPosition.x, static_cast<float>(stream.Next() % 480)) << "the 25th output";
    EXPECT_EQ(std::rand(), libraryFirst) << "a picture drew from the C library's generator";
    platform::srand(1);
    ASSERT_TRUE(field->images[1].Start(device, picture.data()));
    EXPECT_EQ(field->images[1].drawPosition.x, 41.0f) << "the first output after the reseed";
}

// With a picture received, the first one starts in the 19th scene update
// after the title's 49 frames, after the images have moved, so it is first
// drawn in that very frame with its top row at y = -120; and the images are
// drawn before anything else of the scene (the ground, the tree, the lights).
TEST_F(FloatingImageTest, APictureIsFirstDrawnInItsStartFrameAtItsStartRowBeforeTheScene)
{
    auto link = std::make_unique<PeerLink>();
    link->image.reset(new BYTE[49152]());
    link->imageReady = 1;
    app.peerLink = std::move(link);
    long firstDrawn = -1;
    for (int frame = 0; frame < 100 && firstDrawn < 0; ++frame) {
        log.Clear();
        RunFrame();
        const auto draws = log.Find("DrawPrimitiveUP");
        for (std::size_t d = 0; d < draws.size(); ++d) {
            SpriteVertex first{};
            std::memcpy(&first, draws[d]->data.data(), sizeof first);
            // The low 24 bits hold the tint that marks a falling picture; the opacity in the top
            // byte is masked out because it changes with height.
            if ((first.colour & 0x00FFFFFFu) != 0x00FFE8ACu)
                continue;
            // RunFrame has already advanced the index, so the frame just drawn is one less.
            firstDrawn = platform::FrameIndex() - 1;
            EXPECT_EQ(d, 0u) << "something of the scene was drawn before the picture";
            float top = 1e9f;
            for (std::size_t v = 0; v < draws[d]->data.size() / sizeof(SpriteVertex); ++v) {
                SpriteVertex vertex{};
                std::memcpy(&vertex, draws[d]->data.data() + v * sizeof vertex, sizeof vertex);
                top = std::min(top, vertex.y);
            }
            EXPECT_NEAR(top, -120.0f, 0.5f);
            break;
        }
    }
    // Frames 0 to 48 belong to the title, so frame 49 makes the first scene update and frame 49 +
    // 18 = 67 the nineteenth.
    EXPECT_EQ(firstDrawn, 49 + 18);
}

TEST_F(FloatingImageTest, OneImageStartsEveryNineteenCallsLowestFreeFirst)
{
    ASSERT_TRUE(SpawnAttempt());
    EXPECT_EQ(ActiveImages(), std::vector<int>{0});
    EXPECT_EQ(field->spawnCounter, 0);
    ASSERT_TRUE(SpawnAttempt());
    EXPECT_EQ(ActiveImages(), (std::vector<int>{0, 1}));

    // Image 0 leaves the screen first; it is the first to be used again.
    field->images[1].drawPosition.y = -120.0f - 4.0f * 40;
    // Image 0 goes from -120 to -120 + 151 * 4 = 484, past the bottom edge at 480, and is freed.
    // Image 1 was set back to -280, so it reaches only 324 and is still falling.
    for (int move = 0; move < 151; ++move)
        field->Update();
    EXPECT_EQ(ActiveImages(), std::vector<int>{1});
    ASSERT_TRUE(SpawnAttempt());
    EXPECT_EQ(ActiveImages(), (std::vector<int>{0, 1}));
}

TEST_F(FloatingImageTest, WithAllImagesFallingTheAttemptFailsAndTheCountRestarts)
{
    for (int i = 0; i < kFloatingImageCount; ++i)
        ASSERT_TRUE(SpawnAttempt()) << "image " << i;
    // A failed attempt and a call that merely counts both return false, so the counter tells them
    // apart: 0 after the failed 19th call, 1 after the next.
    EXPECT_FALSE(SpawnAttempt());
    EXPECT_EQ(field->spawnCounter, 0);
    EXPECT_FALSE(field->Spawn(device, picture.data())) << "the count did not restart";
    EXPECT_EQ(field->spawnCounter, 1);
}

TEST_F(FloatingImageTest, AnImageFallsFourPixelsAFrameForOneHundredFiftyOneMoves)
{
    FloatingImage& image = field->images[0];
    ASSERT_TRUE(image.Start(device, picture.data()));
    EXPECT_FALSE(image.Start(device, picture.data())) << "an active image took another picture";
    EXPECT_FLOAT_EQ(image.drawPosition.y, -120.0f);
    EXPECT_LT(image.drawPosition.x, 480.0f);
    // -120 + 150 * 4 = 480, exactly the screen height. An image is retired only beyond that, which
    // takes one more move.
    for (int move = 1; move <= 150; ++move)
        image.Move();
    EXPECT_FLOAT_EQ(image.drawPosition.y, 480.0f);
    EXPECT_EQ(image.active, 1) << "at the bottom edge, not past it";
    image.Move();
    EXPECT_EQ(image.active, 0);
    EXPECT_FLOAT_EQ(image.drawPosition.y, 484.0f);
    image.Move();
    EXPECT_FLOAT_EQ(image.drawPosition.y, 484.0f) << "an inactive image moved";
}

TEST_F(FloatingImageTest, OpacityIsHalfOpaqueAboveTheTopAndGoneFromHalfHeight)
{
    const struct {
        float y;
        int opacity;
    } cases[] = {{-120, 127}, {0, 127}, {60, 95}, {120, 63}, {236, 2}, {239, 0}, {240, 0}, {480, 0}};
    // The table fits 127 * (1 - y / 240), cut to a whole number and held between 0 and 127: y = 60
    // gives 95.25 and so 95, y = 239 gives 0.53 and so 0.
    for (const auto& c : cases)
        EXPECT_EQ(FloatingImage::OpacityAt(c.y, 480), c.opacity) << "y " << c.y;
}

TEST_F(FloatingImageTest, StartUploadsThePictureOpaque)
{
    FloatingImage& image = field->images[3];
    ASSERT_TRUE(image.Start(device, picture.data()));
    EXPECT_EQ(std::memcmp(image.picture.canvas->pixels, picture.data(), picture.size()), 0);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(image.picture.texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const auto* row = static_cast<const std::uint32_t*>(locked.pBits);
    // Bytes go in as red, green, blue and come out as one opaque ARGB value; with the test picture
    // the first texel is 0xFF010E1B.
    EXPECT_EQ(row[0], 0xFF000000u | (picture[0] << 16) | (picture[1] << 8) | picture[2]);
    // Pitch is in bytes and may exceed 128 * 4, so the last row is found through a byte pointer,
    // not by counting texels.
    const auto* last = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) + 127 * locked.Pitch);
    const std::size_t end = (127 * 128 + 127) * 3;
    EXPECT_EQ(last[127], 0xFF000000u | (picture[end] << 16) | (picture[end + 1] << 8) | picture[end + 2]);
    image.picture.texture->UnlockRect(0);
}

TEST_F(FloatingImageTest, DrawShowsTheTopRowsOfActiveImagesWarmlyTintedAndSetsTheStates)
{
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    FloatingImage& image = field->images[2];
    ASSERT_TRUE(image.Start(device, picture.data()));
    image.drawPosition = D3DXVECTOR2{100.0f, 120.0f};
    log.Clear();
    field->Draw(device);
    device->EndScene();

    const auto draws = log.Find("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u) << "inactive images were drawn";
    std::vector<SpriteVertex> quad(draws[0]->data.size() / sizeof(SpriteVertex));
    std::memcpy(quad.data(), draws[0]->data.data(), quad.size() * sizeof(SpriteVertex));
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const SpriteVertex& v : quad) {
        EXPECT_EQ(v.colour, (63u << 24) | 0x00FFE8ACu);
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    EXPECT_FLOAT_EQ(maxX - minX, 128.0f);
    EXPECT_FLOAT_EQ(maxY - minY, 120.0f) << "the bottom 8 rows are never shown";
    EXPECT_NEAR(minX, 100.0f, 0.5f);
    EXPECT_NEAR(minY, 120.0f, 0.5f);

    // The log names the states and writes their values as numbers.
    const std::vector<std::string> texts = log.Texts();
    // The log was cleared after Start, so these are the first eight calls of Draw. Blend factors 5
    // and 6 are source alpha and its inverse, which lets the vertex opacity take effect.
    const std::vector<std::string> before(texts.begin(), texts.begin() + 8);
    EXPECT_EQ(before, (std::vector<std::string>{
                          "SetRenderState(D3DRS_ZFUNC, 4)",
                          "SetRenderState(D3DRS_NORMALIZENORMALS, 1)",
                          "SetRenderState(D3DRS_ALPHABLENDENABLE, 1)",
                          "SetRenderState(D3DRS_SRCBLEND, 5)",
                          "SetRenderState(D3DRS_DESTBLEND, 6)",
                          "SetTextureStageState(0, D3DTSS_ALPHAOP, 4)",
                          "SetTextureStageState(0, D3DTSS_COLORARG1, 2)",
                          "SetTextureStageState(0, D3DTSS_COLORARG2, 0)",
                      }));
    ASSERT_EQ(texts.back(), "EndScene()");
    // EndScene was logged last, so the range leaves it out and keeps the eight calls that close
    // Draw.
    const std::vector<std::string> after(texts.end() - 9, texts.end() - 1);
    EXPECT_EQ(after, (std::vector<std::string>{
                         "SetTextureStageState(0, D3DTSS_COLOROP, 4)",
                         "SetRenderState(D3DRS_LIGHTING, 1)",
                         "SetRenderState(D3DRS_ALPHABLENDENABLE, 0)",
                         "SetRenderState(D3DRS_ZWRITEENABLE, 1)",
                         "SetTextureStageState(0, D3DTSS_ALPHAOP, 1)",
                         "SetRenderState(D3DRS_ZFUNC, 4)",
                         "SetSamplerState(0, D3DSAMP_ADDRESSU, 1)",
                         "SetSamplerState(0, D3DSAMP_ADDRESSV, 1)",
                     }));
}
