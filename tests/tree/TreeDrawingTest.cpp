#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d/RecordingDevice.h"
#include "platform/d3d9.h"
#include "tests/support/DeviceParameters.h"
#include "tests/support/WholeTree.h"
#include "tree/Geometry.h"
#include "tree/TreeNode.h"

namespace {

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR diffuse;
    float u, v;
};

std::vector<Vertex> Vertices(const platform::d3d::RecordedCall& draw)
{
    std::vector<Vertex> out(draw.data.size() / sizeof(Vertex));
    std::memcpy(out.data(), draw.data.data(), out.size() * sizeof(Vertex));
    return out;
}

std::vector<float> Elements(const Matrix4& m)
{
    std::vector<float> out(16);
    for (int k = 0; k < 16; ++k)
        out[k] = m[k];
    return out;
}

// A software device behind a recording one; the tree's calls land in `log`.
class TreeDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3d, nullptr);
        D3DPRESENT_PARAMETERS params = testsupport::BackBufferParameters(640, 480);
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = TRUE;
        params.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
        IDirect3DDevice9* inner = nullptr;
        ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params,
                                         &inner),
                  D3D_OK);
        device = platform::d3d::CreateRecordingDevice(inner, &log);
        inner->Release();
        // The device draws only inside a scene.
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        // What the tree's shared state sets before any ring is drawn.
        device->SetFVF(0x152);
        ASSERT_TRUE(root.Create(nullptr));
    }
    void TearDown() override
    {
        if (device) {
            device->EndScene();
            device->Release();
        }
        if (direct3d)
            direct3d->Release();
    }

    // A trunk of `rings` rings, laid out with `branches` children per node.
    void GrowTrunk(int rings, int branches)
    {
        for (int i = 1; i < rings; ++i)
            root.AppendRing(0.6f, 2.0f, static_cast<float>(45 * (i % 3)), 0.6f, 1, 8000);
        root.depthLimit = 4;
        root.branchCount = branches;
        root.branchScale = 0.5f;
        root.shapeType = 1;
        root.branchAngle = 45.0f;
        root.Layout(tree::Identity(), root);
    }

    // The world matrices set, in order: each node's own, then per segment
    // the shadow's and the node's again.
    std::vector<std::vector<float>> WorldMatrices() const
    {
        std::vector<std::vector<float>> worlds;
        for (const auto& call : log.Calls())
            if (call.method == "SetTransform" && call.ints[0] == D3DTS_WORLD)
                worlds.push_back(call.floats);
        return worlds;
    }

    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    platform::d3d::CallLog log;
    TreeNode root;
};

TEST_F(TreeDrawing, ASegmentIsAClosedStripThenItsShadowThenTheWorldAgain)
{
    GrowTrunk(4, 1);
    Matrix4 w = tree::Identity();
    w[12] = 1.0f;
    log.Clear();
    root.rings[2].DrawSegment(device, w, 1.0f);

    const auto& calls = log.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].method, "DrawPrimitiveUP");
    EXPECT_EQ(calls[0].ints[0], static_cast<std::uint64_t>(D3DPT_TRIANGLESTRIP));
    EXPECT_EQ(calls[0].ints[1], 16u);
    EXPECT_EQ(calls[1].method, "SetTransform");
    EXPECT_EQ(calls[2].method, "DrawPrimitiveUP");
    EXPECT_EQ(calls[3].method, "SetTransform");
    EXPECT_EQ(std::vector<float>(calls[3].floats.begin(), calls[3].floats.end()), Elements(w));

    const std::vector<Vertex> strip = Vertices(calls[0]);
    ASSERT_EQ(strip.size(), 18u);
    const TreeRing& ring = root.rings[2];
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(strip[2 * k].x, ring.vertices[k].x);
        EXPECT_EQ(strip[2 * k].nz, ring.vertices[k].nz);
        EXPECT_EQ(strip[2 * k + 1].y, ring.prev->vertices[k].y);
    }
    EXPECT_EQ(strip[16].x, ring.vertices[0].x);
    EXPECT_EQ(strip[17].x, ring.prev->vertices[0].x);
    for (const Vertex& v : strip)
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);

    const std::vector<Vertex> shadow = Vertices(calls[2]);
    ASSERT_EQ(shadow.size(), 18u);
    for (size_t i = 0; i < 18; ++i) {
        EXPECT_EQ(shadow[i].x, strip[i].x);
        EXPECT_EQ(shadow[i].ny, -1.0f);
        EXPECT_EQ(shadow[i].diffuse, 0u);
    }
}

TEST_F(TreeDrawing, GrayLevelsRepeatInAllFourBytes)
{
    GrowTrunk(3, 1);
    log.Clear();
    root.rings[1].DrawSegment(device, tree::Identity(), 0.5f);
    EXPECT_EQ(Vertices(*log.Find("DrawPrimitiveUP")[0])[0].diffuse, 0x7F7F7F7Fu);
}

// Flattened by the world matrix itself, a branch's shadow lies on y = 0.1
// whatever the branch's own tilt.
TEST_F(TreeDrawing, ShadowsLieJustAboveTheGround)
{
    GrowTrunk(6, 2);
    const Matrix4& w = root.children[1].placement;
    log.Clear();
    root.rings[3].DrawShadow(device, w);
    const auto& calls = log.Calls();
    ASSERT_EQ(calls.size(), 2u);
    const std::vector<float>& s = calls[0].floats;
    for (const Vertex& v : Vertices(calls[1])) {
        const float y = v.x * s[1] + v.y * s[5] + v.z * s[9] + s[13];
        EXPECT_NEAR(y, 0.1f, 1e-6f);
    }
}

TEST_F(TreeDrawing, SphereMapFollowsTheNormals)
{
    // Vertex 4 of the base ring sits at -X: its inward normal is (1, 0, 0).
    GrowTrunk(2, 1);
    log.Clear();
    root.rings[1].DrawSegment(device, tree::Identity(), 1.0f);
    const std::vector<Vertex> strip = Vertices(*log.Find("DrawPrimitiveUP")[0]);
    EXPECT_FLOAT_EQ(strip[9].nx, 1.0f);
    EXPECT_FLOAT_EQ(strip[9].u, 1.0f);
    EXPECT_FLOAT_EQ(strip[9].v, 0.5f);

    // The base ring faces up: a cap on it shows the map's top centre.
    log.Clear();
    root.rings[0].DrawCap(device, tree::Identity());
    const auto draws = log.Find("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->ints[0], static_cast<std::uint64_t>(D3DPT_TRIANGLEFAN));
    EXPECT_EQ(draws[0]->ints[1], 8u);
    const std::vector<Vertex> fan = Vertices(*draws[0]);
    ASSERT_EQ(fan.size(), 10u);
    EXPECT_EQ(fan[0].x, 0.0f);
    EXPECT_EQ(fan[9].x, fan[1].x);
    for (const Vertex& v : fan) {
        EXPECT_FLOAT_EQ(v.u, 0.5f);
        EXPECT_FLOAT_EQ(v.v, 0.0f);
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
    }

    // A scaled world maps to a smaller disc of the map.
    Matrix4 half = tree::Identity();
    half[0] = half[5] = half[10] = 0.5f;
    log.Clear();
    root.rings[1].DrawSegment(device, half, 1.0f);
    EXPECT_FLOAT_EQ(Vertices(*log.Find("DrawPrimitiveUP")[0])[9].u, 0.75f);
}

TEST_F(TreeDrawing, RingsDrawFromVisibleStartAndCapsOnlyAtTheTopLevels)
{
    GrowTrunk(6, 1);
    struct Case {
        int start, end, depth;
        bool caps;
        int strips, fans;
    };
    const Case cases[] = {
        {0, 0, 0, true, 0, 0}, {0, 1, 0, true, 0, 0}, {0, 2, 0, true, 1, 0}, {0, 3, 0, true, 2, 1},
        {0, 3, 1, true, 2, 1}, {0, 3, 2, true, 2, 0}, {0, 6, 0, false, 5, 0}, {4, 6, 1, true, 2, 1},
    };
    for (const Case& c : cases) {
        TreeNode& node = root.children[0];
        node.visibleStart = c.start;
        node.visibleEnd = c.end;
        root.capsVisible = c.caps;
        log.Clear();
        node.DrawRings(device, tree::Identity(), root, c.depth);
        int strips = 0;
        int fans = 0;
        for (const auto* draw : log.Find("DrawPrimitiveUP"))
            (draw->ints[0] == D3DPT_TRIANGLEFAN ? fans : strips) += 1;
        EXPECT_EQ(strips, 2 * c.strips) << c.start << ".." << c.end << " depth " << c.depth;
        EXPECT_EQ(fans, c.fans) << c.start << ".." << c.end << " depth " << c.depth;
    }
}

TEST_F(TreeDrawing, TheTreeSetsItsStatesThenDrawsDepthFirstWithinTheLimits)
{
    GrowTrunk(5, 2);
    testsupport::ShowWhole(root, 5);
    log.Clear();
    root.DrawTree(device, tree::Identity(), root);
    const std::vector<std::string> texts = log.Texts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(log.Calls()[0].method, "SetMaterial");
    EXPECT_EQ(texts[1], "SetRenderState(D3DRS_SPECULARMATERIALSOURCE, 0)");
    EXPECT_EQ(log.Calls()[2].method, "SetFVF");
    EXPECT_EQ(log.Calls()[2].ints[0], 0x152u);
    EXPECT_EQ(texts[3], "SetRenderState(D3DRS_CULLMODE, 1)");

    // 1 + 2 + 4 + 8 nodes of 4 segments (tube and shadow), caps on the 3
    // nodes of the top two levels.
    int strips = 0;
    int fans = 0;
    for (const auto* draw : log.Find("DrawPrimitiveUP"))
        (draw->ints[0] == D3DPT_TRIANGLEFAN ? fans : strips) += 1;
    EXPECT_EQ(strips, 15 * 4 * 2);
    EXPECT_EQ(fans, 3);

    // The node world matrices come in depth-first order: root, child 0, its
    // child 0, ...; the first after the root's segments is child 0's.
    const std::vector<std::vector<float>> worlds = WorldMatrices();
    // Each node: its own world, then per segment shadow and restore.
    const size_t perNode = 1 + 4 * 2;
    ASSERT_EQ(worlds.size(), 15 * perNode);
    EXPECT_EQ(worlds[perNode], Elements(root.children[0].placement));
    EXPECT_EQ(worlds[2 * perNode], Elements(root.children[0].children[0].placement));
}

// A node's world is its placement followed by the tree's world: the swelling
// of the whole tree scales where each branch sits, not only the branch.
TEST_F(TreeDrawing, ANodesWorldIsItsPlacementThenTheTreesWorld)
{
    GrowTrunk(5, 1);
    testsupport::ShowWhole(root, 5);
    Matrix4 swelling = tree::Identity();
    swelling[0] = swelling[5] = swelling[10] = 2.0f;
    swelling[13] = 1.0f;
    log.Clear();
    root.DrawTree(device, swelling, root);
    const std::vector<std::vector<float>> worlds = WorldMatrices();
    const size_t perNode = 1 + 4 * 2;
    ASSERT_EQ(worlds.size(), 4 * perNode);
    const TreeNode* nodes[] = {&root, &root.children[0], &root.children[0].children[0]};
    for (int n = 1; n < 3; ++n) {
        const Matrix4& p = nodes[n]->placement;
        const std::vector<float>& w = worlds[n * perNode];
        // The base of the copy, the origin under the placement, then the swelling.
        EXPECT_FLOAT_EQ(w[12], 2.0f * p[12]) << "node " << n;
        EXPECT_FLOAT_EQ(w[13], 2.0f * p[13] + 1.0f) << "node " << n;
        EXPECT_FLOAT_EQ(w[14], 2.0f * p[14]) << "node " << n;
        // Its axes, the placement's rows, doubled.
        for (int k = 0; k < 12; ++k)
            EXPECT_FLOAT_EQ(w[k], 2.0f * p[k]) << "node " << n << " element " << k;
    }
}

TEST_F(TreeDrawing, TheRootAloneIsTheTrunkWithItsCap)
{
    GrowTrunk(5, 4);
    testsupport::ShowWhole(root, 5);
    root.depthLimit = 0;
    log.Clear();
    root.DrawRoot(device, tree::Identity(), root);
    EXPECT_EQ(log.Count("DrawPrimitiveUP"), 4 * 2 + 1);
    // A node with nothing visible still sets its world transform.
    root.visibleEnd = 0;
    root.depthLimit = 4;
    log.Clear();
    root.DrawRoot(device, tree::Identity(), root);
    EXPECT_EQ(log.Count("DrawPrimitiveUP"), 0);
    EXPECT_EQ(log.Count("SetTransform"), 1);
}

} // namespace
