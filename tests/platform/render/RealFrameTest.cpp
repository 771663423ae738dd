// The real frame the benchmarks measure must be the frame the program
// draws: recorded from the program's own run with the demo voice and
// replayed into a fresh software device, it gives the program's own dump of
// that frame, pixel for pixel, whatever the renderer's thread count.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/HeadlessRuntime.h"
#include "tests/support/RecordedFrame.h"

namespace {

using RealFrameTest = testsupport::HeadlessRuntime;

long DifferingPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    long differing = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        differing += (a[i] & 0xFFFFFFu) != (b[i] & 0xFFFFFFu);
    return differing;
}

TEST_F(RealFrameTest, ReplayOfTheHeaviestFrameIsTheProgramsOwnDump)
{
    CopyDefaultAssets();
    std::vector<std::uint32_t> dumped;
    const rendertest::RecordedFrame frame = rendertest::RecordDemoVoiceFrame(320, &dumped);
    ASSERT_GT(frame.draws, 10000) << "the tree grown whole";
    ASSERT_GT(frame.inheritedCalls, 0u) << "the view and projection are set by earlier frames";
    ASSERT_EQ(dumped.size(), 640u * 480u);

    for (int threads : {1, 3}) {
        const std::vector<std::uint32_t> replayed = rendertest::ReplayedPicture(frame, threads);
        ASSERT_EQ(replayed.size(), dumped.size()) << threads << " threads";
        EXPECT_EQ(DifferingPixels(replayed, dumped), 0) << threads << " threads";
    }
}

} // namespace
