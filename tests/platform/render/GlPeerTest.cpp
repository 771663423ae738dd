// The peer the software renderer is measured against must draw the same
// work: the real frame of the tree, replayed into llvmpipe, is the program's
// own dump of that frame in all but a few pixels (where the two renderers
// round filtering, blending or depth differently).
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/GlPeer.h"
#include "tests/support/HeadlessRuntime.h"
#include "tests/support/RecordedFrame.h"

namespace {

using GlPeerTest = testsupport::HeadlessRuntime;

TEST_F(GlPeerTest, LlvmpipeDrawsTheProgramsOwnPictureOfARealFrame)
{
    CopyDefaultAssets();
    std::vector<std::uint32_t> dumped;
    const rendertest::RecordedFrame frame = rendertest::RecordDemoVoiceFrame(320, &dumped);
    ASSERT_GT(frame.draws, 10000) << "the heaviest frame of the tree";
    rendertest::GlPeer peer;
    ASSERT_TRUE(peer.Init(2, frame)) << peer.Failure();
    peer.Draw(0xFF000000u);
    const std::vector<std::uint32_t> theirs = peer.Pixels();
    ASSERT_EQ(dumped.size(), theirs.size());

    long differing = 0;
    for (std::size_t i = 0; i < dumped.size(); ++i)
        differing += (dumped[i] & 0xFFFFFFu) != (theirs[i] & 0xFFFFFFu);
    EXPECT_LT(static_cast<double>(differing) / static_cast<double>(dumped.size()), 0.01)
        << differing << " of " << dumped.size() << " pixels differ from " << peer.RendererName();
}

} // namespace
