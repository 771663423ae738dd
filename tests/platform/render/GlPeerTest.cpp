// The peer the software renderer is measured against must draw the same
// work: a real frame of the tree, replayed into both, lights the same
// pixels within a few percent.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/d3d/SoftwareDevice.h"
#include "platform/output/FrameOutput.h"
#include "platform/runtime.h"
#include "tests/support/GlPeer.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/RecordedFrame.h"
#include "tests/support/DeviceParameters.h"
#include "tests/support/HeadlessRuntime.h"

namespace {


// Lit: brighter than the black the frame clears to, in any channel.
bool Lit(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) > 8 || ((pixel >> 8) & 0xFF) > 8 || (pixel & 0xFF) > 8;
}

class GlPeerTest : public testsupport::HeadlessRuntime {
protected:
    // The frame replayed into a software device of its own, read back from its dump.
    std::vector<std::uint32_t> OurPicture(const rendertest::RecordedFrame& frame) {
        IDirect3D9* direct3d = Direct3DCreate9(31);
        D3DPRESENT_PARAMETERS params = testsupport::BackBufferParameters(640, 480);
        IDirect3DDevice9* device = nullptr;
        EXPECT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                                         &device),
                  D3D_OK);
        rendertest::Image image;
        if (device) {
            platform::Options().dumpDir = ScratchDirectory() + "/ours";
            {
                rendertest::FrameReplay replay(frame, device);
                EXPECT_TRUE(replay.Ready());
                replay.Draw(0xFF000000u);
            }
            // Dumped frames are written off the frame path: wait for the file.
            platform::render::FinishFrameOutputs();
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%06ld.png", platform::FrameIndex());
            EXPECT_TRUE(rendertest::ReadPng(platform::Options().dumpDir + name, image));
            platform::Options().dumpDir.clear();
            device->Release();
        }
        direct3d->Release();
        return image.pixels;
    }
};

TEST_F(GlPeerTest, LlvmpipeLightsTheSamePixelsAsTheSoftwareRendererOnARealFrame) {
    CopyDefaultAssets();
    const rendertest::RecordedFrame frame = rendertest::RecordDemoVoiceFrame(320);
    ASSERT_GT(frame.draws, 10000) << "the heaviest frame of the tree";
    rendertest::GlPeer peer;
    ASSERT_TRUE(peer.Init(2, frame)) << peer.Failure();
    peer.Draw(0xFF000000u);
    const std::vector<std::uint32_t> theirs = peer.Pixels();
    const std::vector<std::uint32_t> ours = OurPicture(frame);
    ASSERT_EQ(ours.size(), theirs.size());

    long litOurs = 0, litTheirs = 0, litInOne = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        litOurs += Lit(ours[i]);
        litTheirs += Lit(theirs[i]);
        litInOne += Lit(ours[i]) != Lit(theirs[i]);
    }
    ASSERT_GT(litOurs, 20000) << "the ground and the tree";
    EXPECT_NEAR(static_cast<double>(litTheirs) / litOurs, 1.0, 0.03)
        << litOurs << " pixels lit by ours, " << litTheirs << " by " << peer.RendererName();
    EXPECT_LT(static_cast<double>(litInOne) / litOurs, 0.05) << litInOne << " pixels lit in one picture only";
}

} // namespace
