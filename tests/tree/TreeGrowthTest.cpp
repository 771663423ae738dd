#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <memory>
#include <vector>

#include "app/App.h"
#include "audio/SoundSegment.h"
#include "events/World.h"
#include "platform/crt.h"
#include "platform/d3d9.h"
#include "platform/d3dx9.h"
#include "tests/support/RandomStream.h"
#include "tests/support/ExpectedLight.h"
#include "tree/Geometry.h"
#include "tree/TreeNode.h"
#include "visuals/LightParticles.h"

namespace {

// A performance that keeps the master volumes it is given, in order.
class VolumeLog : public IDirectMusicPerformance8 {
public:
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT InitAudio(IDirectMusic**, IDirectSound**, HWND, DWORD, DWORD, DWORD, DMUS_AUDIOPARAMS*) override
    {
        return S_OK;
    }
    HRESULT GetDefaultAudioPath(IDirectMusicAudioPath8**) override { return S_OK; }
    HRESULT PlaySegmentEx(IUnknown*, WCHAR*, IUnknown*, DWORD, REFERENCE_TIME, IDirectMusicSegmentState**, IUnknown*,
                          IUnknown*) override
    {
        return S_OK;
    }
    HRESULT SetGlobalParam(REFGUID parameter, void* data, DWORD size) override
    {
        if (parameter == GUID_PerfMasterVolume && size == sizeof(LONG)) {
            LONG volume = 0;
            std::memcpy(&volume, data, sizeof volume);
            volumes.push_back(volume);
        }
        return S_OK;
    }
    HRESULT Stop(IDirectMusicSegment8*, IDirectMusicSegmentState*, MUSIC_TIME, DWORD) override { return S_OK; }
    HRESULT CloseDown() override { return S_OK; }

    std::vector<LONG> volumes;
};

// The parts of a World that growth reaches: the particle pool and the App's
// size. No sound segment: growth then runs silently.
class TreeGrowth : public ::testing::Test {
protected:
    void SetUp() override
    {
        direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3d, nullptr);
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = 640;
        params.BackBufferHeight = 480;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D16;
        ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params,
                                         &device),
                  D3D_OK);
        D3DXVECTOR3 eye(0.0f, 10.0f, -40.0f), at(0.0f, 10.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.785398f, 640.0f / 480.0f, 1.0f, 1000.0f);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);

        app.width = 640;
        app.height = 480;
        world.app = &app;
        world.lightParticles = std::make_unique<LightParticles>();
        world.lightParticles->pool.reset(new LightParticle[LightParticles::kPoolSize]());
        ASSERT_TRUE(root.Create(&world));
    }
    void TearDown() override
    {
        if (device)
            device->Release();
        if (direct3d)
            direct3d->Release();
    }

    void MakeTree(int rings, int branches)
    {
        for (int i = 1; i < rings; ++i)
            root.AppendRing(0.7f, 2.5f, static_cast<float>(90 * (i % 4)), 0.6f, 1, 8000);
        root.depthLimit = 4;
        root.branchCount = branches;
        root.branchScale = 0.5f;
        root.shapeType = 1;
        root.branchAngle = 45.0f;
        root.Layout(tree::Identity(), root);
    }

    bool Grow(int step) { return root.Grow(device, tree::Identity(), root, step, 0, true); }

    int GrowFrames()
    {
        int frames = 1;
        while (Grow(1))
            ++frames;
        return frames;
    }

    int LiveParticles() const
    {
        int live = 0;
        for (int i = 0; i < LightParticles::kPoolSize; ++i)
            live += world.lightParticles->pool[i].life > 0 ? 1 : 0;
        return live;
    }

    void ForEachNode(TreeNode& node, int depth, const std::function<void(TreeNode&, int)>& visit)
    {
        visit(node, depth);
        if (node.children)
            for (int i = 0; i < TreeNode::kChildCount; ++i)
                ForEachNode(node.children[i], depth + 1, visit);
    }

    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DXMATRIX view;
    D3DXMATRIX projection;
    App app;
    World world;
    TreeNode root;
};

TEST_F(TreeGrowth, LevelsGrowOneAfterAnotherIn3GPlusOneFrames)
{
    const int g = 6;
    MakeTree(g, 4);
    EXPECT_EQ(root.growLength, g);
    for (int frame = 1; frame <= g; ++frame) {
        EXPECT_TRUE(Grow(1));
        EXPECT_EQ(root.children[3].visibleEnd, frame);
        EXPECT_EQ(root.children[0].children[0].visibleEnd, 0) << "level 2 waits for level 1";
    }
    // Level 1 is complete; level 2 starts on the next frame.
    EXPECT_TRUE(Grow(1));
    EXPECT_EQ(root.children[2].children[3].visibleEnd, 1);
    EXPECT_EQ(GrowFrames() + g + 1, 3 * g + 1);
    // The trunk and three levels of four: 85 nodes, each showing the whole
    // trunk; nothing else grew.
    int whole = 0;
    int grown = 0;
    ForEachNode(root, 0, [&](TreeNode& node, int) {
        whole += node.visibleEnd == g ? 1 : 0;
        grown += node.visibleEnd > 0 ? 1 : 0;
    });
    EXPECT_EQ(whole, 85);
    EXPECT_EQ(grown, 85);
    EXPECT_EQ(root.children[3].children[3].children[3].visibleEnd, g);
    EXPECT_EQ(root.children[3].children[3].children[3].children[0].visibleEnd, 0) << "depth 4 never grows";
    EXPECT_EQ(root.children[4].visibleEnd, 0) << "children beyond the count stay idle";
}

TEST_F(TreeGrowth, OneBranchPerNodeGrowsThreeNodesInTurn)
{
    const int g = 9;
    MakeTree(g, 1);
    EXPECT_EQ(GrowFrames(), 3 * g + 1);
    int grown = 0;
    ForEachNode(root, 0, [&](TreeNode& node, int) {
        if (&node != &root && node.visibleEnd > 0)
            ++grown;
    });
    EXPECT_EQ(grown, 3);
}

// The master volume stays where it was last set, so every level sets its
// own: the first level of the next visitor is back at full volume after the
// last level of the one before left it at -14 dB.
TEST_F(TreeGrowth, EveryCycleReplaysItsFirstLevelAtFullVolume)
{
    VolumeLog performance;
    world.soundSegment = std::make_unique<SoundSegment>();
    world.soundSegment->performance = &performance;
    for (int visitor = 0; visitor < 2; ++visitor) {
        root.Reset(0.6f);
        MakeTree(6, 2);
        GrowFrames();
    }
    world.soundSegment.reset();
    EXPECT_EQ(performance.volumes, (std::vector<LONG>{0, -700, -1400, 0, -700, -1400}));
}

TEST_F(TreeGrowth, AStepOfZeroChangesNothing)
{
    MakeTree(6, 2);
    EXPECT_TRUE(Grow(0));
    EXPECT_EQ(root.children[0].visibleEnd, 0);
    EXPECT_EQ(root.visibleStart, 0);
}

TEST_F(TreeGrowth, DissolvingWithdrawsFourRingsAFrameAndShedsTwoLightsPerGrownNode)
{
    const int g = 6;
    MakeTree(g, 4);
    GrowFrames();
    EXPECT_TRUE(Grow(-4));
    EXPECT_EQ(root.visibleStart, 4);
    EXPECT_EQ(root.children[1].children[2].visibleStart, 4);
    EXPECT_FALSE(root.capsVisible);
    EXPECT_EQ(LiveParticles(), 2 * (1 + 4 + 16 + 64));
    EXPECT_FALSE(Grow(-4));
    EXPECT_EQ(root.visibleStart, 6);
    EXPECT_EQ(root.children[3].children[3].children[3].visibleStart, 6);
    EXPECT_EQ(LiveParticles(), 4 * (1 + 4 + 16 + 64));
}

TEST_F(TreeGrowth, OneBranchPerNodeShedsEightLightsAFrame)
{
    MakeTree(10, 1);
    GrowFrames();
    Grow(-4);
    EXPECT_EQ(LiveParticles(), 8);
}

TEST_F(TreeGrowth, ANodeNeverGrownDoesNotWithdrawItsChildren)
{
    MakeTree(6, 2);
    GrowFrames();
    TreeNode& bare = root.children[1];
    bare.visibleEnd = 0;
    Grow(-4);
    EXPECT_EQ(bare.visibleStart, 4);
    EXPECT_EQ(bare.children[0].visibleStart, 0);
    EXPECT_EQ(root.children[0].children[0].visibleStart, 4);
}

// The lights of the trunk's last withdrawal sit around ring 5 (G = 6), where
// the device's own transforms and the App's size put it on the screen; the
// five pseudo-random draws per light come in their fixed order.
TEST_F(TreeGrowth, LightsScatterAroundTheProjectedWithdrawingEnd)
{
    for (int width : {640, 641}) {
        root.Reset(0.6f);
        world.lightParticles->pool.reset(new LightParticle[LightParticles::kPoolSize]());
        app.width = width;
        MakeTree(6, 1);
        root.branchCount = 0; // the trunk alone sheds light
        Grow(-4);
        platform::srand(1234);
        EXPECT_FALSE(Grow(-4));

        const Vector3& c = root.rings[5].center;
        testsupport::RandomStream stream(1234);
        const treetest::ExpectedLight expected = treetest::LightAround(
            c.x, c.y, c.z, root.placement, tree::Identity(), view, projection, width, 480, stream);
        const LightParticle& light = world.lightParticles->pool[2];
        EXPECT_NEAR(light.x, expected.x, 1e-2) << width;
        EXPECT_NEAR(light.y, expected.y, 1e-2) << width;
        EXPECT_EQ(light.halfSize, 4.0f);
        EXPECT_EQ(light.life, expected.life);
        EXPECT_EQ(light.maxLife, expected.life);
        EXPECT_GT(world.lightParticles->pool[3].life, 0);
        EXPECT_EQ(world.lightParticles->pool[4].life, 0);
    }
}

// Each node sheds its lights around its own copy of the trunk (the ring's
// centre carried by its placement), and only after its children have
// withdrawn: the first leaf's lights come first, the trunk's last.
TEST_F(TreeGrowth, EachCopyShedsAroundItsOwnPlacementAfterItsChildren)
{
    MakeTree(6, 1);
    GrowFrames();
    platform::srand(1234);
    EXPECT_TRUE(Grow(-4));
    const TreeNode* withdrawn[] = {&root.children[0].children[0].children[0], &root.children[0].children[0],
                                   &root.children[0], &root};
    const Vector3& c = root.rings[4].center;
    testsupport::RandomStream stream(1234);
    int slot = 0;
    for (const TreeNode* node : withdrawn) {
        for (int i = 0; i < 2; ++i, ++slot) {
            const treetest::ExpectedLight expected = treetest::LightAround(
                c.x, c.y, c.z, node->placement, tree::Identity(), view, projection, 640, 480, stream);
            const LightParticle& light = world.lightParticles->pool[slot];
            EXPECT_NEAR(light.x, expected.x, 1e-2) << "light " << slot;
            EXPECT_NEAR(light.y, expected.y, 1e-2) << "light " << slot;
            EXPECT_EQ(light.life, expected.life) << "light " << slot;
        }
    }
    EXPECT_EQ(LiveParticles(), 8);
}

// A point behind the eye has no place on the screen (dividing by a w of zero
// or below would mirror it into view): its lights are dropped, though their
// numbers are still drawn, so the stream goes on as with the eye turned back.
TEST_F(TreeGrowth, PointsBehindTheEyeShedNoLight)
{
    MakeTree(6, 1);
    GrowFrames();
    D3DXVECTOR3 eye(0.0f, 10.0f, -40.0f), away(0.0f, 10.0f, -80.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &away, &up);
    device->SetTransform(D3DTS_VIEW, &view);
    platform::srand(99);
    EXPECT_TRUE(Grow(-4));
    EXPECT_EQ(LiveParticles(), 0);
    testsupport::RandomStream stream(99);
    stream.Skip(4 * 2 * 5);
    EXPECT_EQ(platform::rand(), stream.Next()) << "ten numbers per withdrawing node";
}

TEST_F(TreeGrowth, AFullPoolDropsTheLightsAndDissolutionGoesOn)
{
    MakeTree(6, 4);
    GrowFrames();
    for (int i = 0; i < LightParticles::kPoolSize; ++i)
        world.lightParticles->pool[i] = {1.0f, 1.0f, 4.0f, 5, 5};
    EXPECT_TRUE(Grow(-4));
    EXPECT_FALSE(Grow(-4));
    EXPECT_EQ(world.lightParticles->pool[0].x, 1.0f);
}

} // namespace
