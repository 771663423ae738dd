// Golden frames of a visitor cycle with the demo voice: the trunk while the
// tree listens, the grown tree, and the dissolving tree with its lights. The
// renderer is deterministic, so the frames are compared exactly. To store new
// pictures after an intended change, run with QUORIN_UPDATE_GOLDEN=1, look at
// them in tests/tree/golden/, and commit them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "events/World.h"
#include "platform/output/FrameOutput.h"
#include "platform/runtime.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/RandomStream.h"
#include "tests/support/ExpectedLight.h"
#include "tests/support/VisitorRun.h"
#include "tree/Geometry.h"
#include "visuals/LightParticles.h"

namespace {

std::string GoldenPath(const std::string& name)
{
    return std::string(QUORIN_SOURCE_DIR) + "/tests/tree/golden/" + name + ".png";
}

// Empty when the dumped frame matches the stored picture, else what differs.
std::string MatchGolden(const std::string& name, const std::string& framePath)
{
    if (std::getenv("QUORIN_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(GoldenPath(name)).parent_path());
        std::filesystem::copy_file(framePath, GoldenPath(name), std::filesystem::copy_options::overwrite_existing);
        return "";
    }
    rendertest::Image frame;
    rendertest::Image stored;
    if (!rendertest::ReadPng(framePath, frame))
        return "no frame " + framePath;
    if (!rendertest::ReadPng(GoldenPath(name), stored))
        return "no stored picture " + GoldenPath(name) + " (run with QUORIN_UPDATE_GOLDEN=1)";
    if (frame.width != stored.width || frame.height != stored.height)
        return "size differs";
    int differing = 0;
    for (size_t i = 0; i < frame.pixels.size(); ++i)
        differing += ((frame.pixels[i] ^ stored.pixels[i]) & 0x00FFFFFFu) != 0 ? 1 : 0;
    return differing == 0 ? "" : std::to_string(differing) + " pixels differ from " + GoldenPath(name);
}

class TreeFrames : public treetest::VisitorRun {
protected:
    // Runs frames until `wanted` holds after one, and answers the file that
    // frame was dumped to.
    std::string FrameWhere(const std::function<bool(const Tree&)>& wanted)
    {
        for (int frame = 0; frame < 1000; ++frame) {
            const long index = platform::FrameIndex();
            RunFrame();
            if (wanted(TheTree())) {
                char name[32];
                std::snprintf(name, sizeof name, "/frame-%06ld.png", index);
                return frames + name;
            }
        }
        return "";
    }

    std::string frames;
};

TEST_F(TreeFrames, TheTrunkTheGrownTreeAndItsDissolutionAreTheStoredPictures)
{
    frames = ScratchDirectory() + "/frames";
    std::filesystem::create_directories(frames);
    platform::Options().dumpDir = frames;
    UseDemoVoice();
    ASSERT_TRUE(StartApp()) << app.StartupFailure();

    const std::string trunk = FrameWhere([](const Tree& t) { return t.state == Listening && t.listenFrames == 30; });
    const std::string grown = FrameWhere([](const Tree& t) { return t.state == Showing && t.stateFrames == 8; });
    const std::string dissolving =
        FrameWhere([](const Tree& t) { return t.state == Dissolving && t.root->visibleStart == 8; });
    platform::render::FinishFrameOutputs();  // the dumped files are written off the frame path
    EXPECT_EQ(MatchGolden("listening-trunk", trunk), "");
    EXPECT_EQ(MatchGolden("grown-tree", grown), "");
    EXPECT_EQ(MatchGolden("dissolving-tree", dissolving), "");
}

// The first lights of the dissolution, worked out from the generator and the
// projection rather than from a stored picture: the floating images drew the
// stream's first 24 outputs at start-up, so the first node to withdraw (the
// first leaf, depth 3) scatters its two lights with outputs 25 to 34, around
// ring 4 of its copy, in the swelling tree of that frame.
TEST_F(TreeFrames, TheFirstLightsFollowThePicturePlacesInTheStream)
{
    UseDemoVoice();
    ASSERT_TRUE(StartApp()) << app.StartupFailure();
    const Tree& tree = TheTree();
    int swellFrames = 0;
    for (int frame = 0; frame < 1000 && tree.root->visibleStart == 0; ++frame) {
        swellFrames = tree.stateFrames;
        RunFrame();
    }
    ASSERT_EQ(tree.state, Dissolving);
    ASSERT_EQ(tree.root->visibleStart, 4);

    IDirect3DDevice9* device = app.renderDevice.device;
    D3DMATRIX view;
    D3DMATRIX projection;
    device->GetTransform(D3DTS_VIEW, &view);
    device->GetTransform(D3DTS_PROJECTION, &projection);
    const Matrix4 swelling = tree::Scaling(1.0f + 0.05f * static_cast<float>(swellFrames));
    const TreeNode& leaf = tree.root->children[0].children[0].children[0];
    const Vector3& centre = tree.root->rings[4].center;
    testsupport::RandomStream stream;
    stream.Skip(24);
    for (int i = 0; i < 2; ++i) {
        const treetest::ExpectedLight expected = treetest::LightAround(
            centre.x, centre.y, centre.z, leaf.placement, swelling, view, projection, 640, 480, stream);
        const LightParticle& light = TheWorld().lightParticles->pool[i];
        EXPECT_NEAR(light.x, expected.x, 1e-2) << "light " << i;
        EXPECT_NEAR(light.y, expected.y, 1e-2) << "light " << i;
        EXPECT_EQ(light.life, expected.life) << "light " << i;
    }
}

} // namespace
