// The overlays, the fade quad, the ground and the light particles: their
// placement, the calls they make and the states they leave behind.
#include <gtest/gtest.h>

#include <cstring>

#include "events/FadeQuad.h"
#include "events/FrameSteps.h"
#include "events/World.h"
#include "platform/d3d/RecordingDevice.h"
#include "visuals/CreditSprite.h"
#include "visuals/FloatingImageField.h"
#include "visuals/Ground.h"
#include "visuals/LightParticles.h"
#include "visuals/TitleSprite.h"
#include "tests/support/SceneApp.h"

namespace {

// Starts the whole application, opens a scene and then clears the log, so a test sees only the
// calls made after set-up. device and world are borrowed from the application.
class VisualsTest : public scenetest::SceneApp {
protected:
    void SetUp() override
    {
        SceneApp::SetUp();
        CopyDefaultAssets();
        ASSERT_TRUE(StartApp());
        device = app.renderDevice.device;
        world = app.world;
        // Drawing is accepted only inside a scene.
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        log.Clear();
    }

    void TearDown() override
    {
        device->EndScene();
        SceneApp::TearDown();
    }

    // Reads the device's current state rather than the log, so tests can check what a draw leaves
    // behind however it was set.
    const platform::render::DrawState& State() { return *platform::d3d::DeviceState(device); }

    // The vertices of the i-th recorded DrawPrimitiveUP, as `Vertex` records.
    template <typename Vertex>
    std::vector<Vertex> DrawnVertices(size_t i)
    {
        const auto draws = log.Find("DrawPrimitiveUP");
        // at() throws when fewer draws were recorded, and the division drops a trailing partial
        // record. Vertex has to be the layout the draw submitted, since the bytes are copied as
        // they are.
        std::vector<Vertex> out(draws.at(i)->data.size() / sizeof(Vertex));
        std::memcpy(out.data(), draws.at(i)->data.data(), out.size() * sizeof(Vertex));
        return out;
    }

    IDirect3DDevice9* device = nullptr;
    World* world = nullptr;
};

TEST_F(VisualsTest, OverlaysArePlacedForTheirNominalSizes)
{
    TitleSprite& title = *world->titleSprite;
    EXPECT_FLOAT_EQ(title.drawPosition.x, 192.0f);
    EXPECT_FLOAT_EQ(title.drawPosition.y, 112.0f);
    EXPECT_EQ(title.picture.textureWidth, 256);
    // The 256-pixel picture is centred on 640 x 480: (640 - 256) / 2 = 192 and (480 - 256) / 2 =
    // 112. Doubled to 512 it starts at 64 and -16, partly off the screen. Drawing at scale 1
    // restores 192, so the place follows from the current scale and does not accumulate.
    title.Draw(device, 255, 2.0f);
    EXPECT_FLOAT_EQ(title.drawPosition.x, 64.0f);
    EXPECT_FLOAT_EQ(title.drawPosition.y, -16.0f);
    title.Draw(device, 255, 1.0f);
    EXPECT_FLOAT_EQ(title.drawPosition.x, 192.0f);
    CreditSprite& credit = *world->creditSprite;
    EXPECT_FLOAT_EQ(credit.drawPosition.x, 384.0f);
    EXPECT_FLOAT_EQ(credit.drawPosition.y, 416.0f);
    EXPECT_EQ(credit.picture.textureHeight, 64);
}

TEST_F(VisualsTest, SpritesJoinTheDeviceResources)
{
    const PtrList& resources = app.renderDevice.resources;
    // The list is searched by DeviceResource pointer; the cast yields the base address, which may
    // differ from that of the sprite object.
    EXPECT_GE(resources.find(static_cast<DeviceResource*>(world->titleSprite.get())), 0);
    EXPECT_GE(resources.find(static_cast<DeviceResource*>(world->creditSprite.get())), 0);
}

// The World's teardown takes its two sprites off the list again: a device
// reset afterwards tells only the floating images, which live on.
TEST_F(VisualsTest, TornDownSpritesLeaveTheDeviceResources)
{
    const PtrList& resources = app.renderDevice.resources;
    EXPECT_EQ(resources.size(), kFloatingImageCount + 2);
    world->Teardown();
    EXPECT_EQ(resources.size(), kFloatingImageCount);
    // Finding image i at position i shows that removing the sprites left the images in place and
    // in order.
    for (int i = 0; i < kFloatingImageCount; ++i)
        EXPECT_EQ(resources.find(static_cast<DeviceResource*>(&app.floatingImages->images[i])), i);
    EXPECT_TRUE(app.renderDevice.ResetDevice());
}

TEST_F(VisualsTest, FadeQuadVeilsTheScreenAndLeavesItsStates)
{
    world->fadeQuad->Draw(device, IdentityMatrix(), 0x80);
    ASSERT_EQ(log.Count("DrawPrimitiveUP"), 1);
    const auto draw = log.Find("DrawPrimitiveUP")[0];
    EXPECT_EQ(draw->ints[0], D3DPT_TRIANGLEFAN);
    EXPECT_EQ(draw->ints[1], 2u);
    const std::vector<FadeVertex> v = DrawnVertices<FadeVertex>(0);
    ASSERT_EQ(v.size(), 4u);
    // Two triangles as a fan need four vertices, used as 0-1-2 and 0-2-3; they run down the left
    // side, along the bottom and up the right.
    const float corners[4][2] = {{0, 0}, {0, 480}, {640, 480}, {640, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, corners[i][0]);
        EXPECT_FLOAT_EQ(v[i].y, corners[i][1]);
        EXPECT_EQ(v[i].colour, 0x80FFFFFFu);
    }
    const auto& s = State();
    EXPECT_EQ(s.renderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CW));
    EXPECT_EQ(s.renderStates[D3DRS_LIGHTING], static_cast<DWORD>(TRUE));
    EXPECT_EQ(s.renderStates[D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(FALSE));
    EXPECT_EQ(s.renderStates[D3DRS_ZWRITEENABLE], static_cast<DWORD>(TRUE));
    EXPECT_EQ(s.renderStates[D3DRS_ZFUNC], static_cast<DWORD>(D3DCMP_LESSEQUAL));
    EXPECT_EQ(s.stageStates[0][D3DTSS_ALPHAOP], static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(s.samplerStates[0][D3DSAMP_ADDRESSU], static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(s.samplerStates[0][D3DSAMP_ADDRESSV], static_cast<DWORD>(D3DTADDRESS_WRAP));
}

TEST_F(VisualsTest, GroundLiesOnTheFloorAndLeavesLightingOff)
{
    world->ground->Draw(device, IdentityMatrix());
    const std::vector<GroundVertex> v = DrawnVertices<GroundVertex>(0);
    ASSERT_EQ(v.size(), 4u);
    // Each row is x, z, u, v: a 60 x 60 square around the origin. v runs against z, from 1 at z =
    // -30 to 0 at z = 30.
    const float corners[4][4] = {{-30, -30, 0, 1}, {30, -30, 1, 1}, {30, 30, 1, 0}, {-30, 30, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, corners[i][0]);
        EXPECT_FLOAT_EQ(v[i].y, 0.0f);
        EXPECT_FLOAT_EQ(v[i].z, corners[i][1]);
        EXPECT_FLOAT_EQ(v[i].u, corners[i][2]);
        EXPECT_FLOAT_EQ(v[i].v, corners[i][3]);
        EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
    }
    const auto& s = State();
    EXPECT_EQ(s.renderStates[D3DRS_LIGHTING], static_cast<DWORD>(FALSE));
    EXPECT_EQ(s.renderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CW));
    // 0x142 is D3DFVF_XYZ (0x002), D3DFVF_DIFFUSE (0x040) and D3DFVF_TEX1 (0x100) combined:
    // position, colour and one texture coordinate pair.
    EXPECT_EQ(s.fvf, 0x142u);
    EXPECT_EQ(s.texture, nullptr);
    // The ground was textured while it was drawn.
    const auto textures = log.Find("SetTexture");
    // The first call binds the ground texture and the second unbinds it with null, which is why
    // the state above shows none.
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0]->ints[1], reinterpret_cast<std::uintptr_t>(world->ground->texture));
    EXPECT_EQ(textures[1]->ints[1], 0u);
}

TEST_F(VisualsTest, ParticlesShrinkAndDimAsTheyAge)
{
    LightParticles& lights = *world->lightParticles;
    lights.Draw(device, IdentityMatrix());
    EXPECT_EQ(log.Count("DrawPrimitiveUP"), 0) << "no particle alive, no draw";
    EXPECT_EQ(State().renderStates[D3DRS_LIGHTING], static_cast<DWORD>(TRUE));
    EXPECT_EQ(State().renderStates[D3DRS_ZFUNC], static_cast<DWORD>(D3DCMP_LESSEQUAL));

    ASSERT_TRUE(lights.Spawn({100.0f, 50.0f, 4.0f, 12, 12}));
    const struct {
        int updates;
        float half;
        DWORD grey;
    } ages[] = {{0, 4.0f, 255}, {6, 2.0f, 127}};
    // done carries over between the rows, so updates counts from the spawn. After 6 of 12 updates
    // half the life is left: 4.0 * 6 / 12 = 2.0, and 255 * 6 / 12 = 127.5, cut to 127.
    int done = 0;
    for (const auto& age : ages) {
        for (; done < age.updates; ++done)
            lights.Update(device, IdentityMatrix());
        log.Clear();
        lights.Draw(device, IdentityMatrix());
        ASSERT_EQ(log.Count("DrawPrimitiveUP"), 1);
        const std::vector<ParticleVertex> v = DrawnVertices<ParticleVertex>(0);
        EXPECT_FLOAT_EQ(v[0].x, 100.0f - age.half);
        EXPECT_FLOAT_EQ(v[2].x, 100.0f + age.half);
        EXPECT_FLOAT_EQ(v[0].y, 50.0f - age.half);
        EXPECT_FLOAT_EQ(v[2].y, 50.0f + age.half);
        // Multiplying by 0x01010101 copies the grey into all four bytes, alpha included: 127 gives
        // 0x7F7F7F7F.
        EXPECT_EQ(v[0].colour, age.grey * 0x01010101u);
    }
    for (; done < 12; ++done)
        lights.Update(device, IdentityMatrix());
    log.Clear();
    lights.Draw(device, IdentityMatrix());
    EXPECT_EQ(log.Count("DrawPrimitiveUP"), 0) << "after 12 updates the particle is gone";
}

TEST_F(VisualsTest, FirstSlotWearsTheFirstLightAndAgelessParticlesStay)
{
    LightParticles& lights = *world->lightParticles;
    // The ageless particle goes into slot 0 of the empty pool; the second one, with a life of 5,
    // is long gone after 50 updates.
    ASSERT_TRUE(lights.Spawn({10.0f, 10.0f, 4.0f, 5, LightParticles::kAgeless}));
    ASSERT_TRUE(lights.Spawn({20.0f, 10.0f, 4.0f, 5, 5}));
    for (int i = 0; i < 50; ++i)
        lights.Update(device, IdentityMatrix());
    log.Clear();
    lights.Draw(device, IdentityMatrix());
    ASSERT_EQ(log.Count("DrawPrimitiveUP"), 1) << "only the ageless one is left";
    const std::vector<ParticleVertex> v = DrawnVertices<ParticleVertex>(0);
    EXPECT_FLOAT_EQ(v[0].x, 6.0f);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    // Slot 0 is drawn with the first light bound.
    const auto& calls = log.Calls();
    // Ends up as the last SetTexture before the first draw, or null if there was none. It points
    // into the log, so the log must not change while it is used.
    const platform::d3d::RecordedCall* boundBeforeDraw = nullptr;
    for (const auto& call : calls) {
        if (call.method == "SetTexture")
            boundBeforeDraw = &call;
        if (call.method == "DrawPrimitiveUP")
            break;
    }
    ASSERT_NE(boundBeforeDraw, nullptr);
    EXPECT_EQ(boundBeforeDraw->ints[1], reinterpret_cast<std::uintptr_t>(lights.firstLight.texture));
}

TEST_F(VisualsTest, AFullPoolRefusesTheNextParticle)
{
    LightParticles& lights = *world->lightParticles;
    for (int i = 0; i < LightParticles::kPoolSize; ++i)
        ASSERT_TRUE(lights.Spawn({float(i % 640), 1.0f, 4.0f, 20, 20})) << i;
    EXPECT_FALSE(lights.Spawn({1.0f, 1.0f, 4.0f, 20, 20}));
    // Slot 0 was filled with x = 0 and the refused particle had x = 1, so the refusal did not
    // overwrite it.
    EXPECT_FLOAT_EQ(lights.pool[0].x, 0.0f);
    // A life of 0 marks a slot as free; with slot 7 as the one gap, the new particle has to land
    // there.
    lights.pool[7].life = 0;
    EXPECT_TRUE(lights.Spawn({99.0f, 2.0f, 4.0f, 20, 20}));
    EXPECT_FLOAT_EQ(lights.pool[7].x, 99.0f) << "the first free slot is taken";
}

} // namespace
