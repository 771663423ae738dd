// The demo voice in examples/ must do what a visitor would: wake the tree,
// keep it listening for the whole phrase, end listening on the silence after
// it, and grow a rich tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/Spectrum.h"
#include "audio/VoiceAnalyser.h"
#include "tree/TreeNode.h"

namespace {

constexpr int kRate = 160000;
constexpr int kBlock = 8000;
constexpr int kQuietPeak = 4000;

std::vector<std::int16_t> ReadDemoVoice()
{
    std::ifstream file(QUORIN_SOURCE_DIR "/examples/voice.wav", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 36, "data", 4) != 0)
        return {};
    std::uint32_t rate = 0;
    std::memcpy(&rate, bytes.data() + 24, 4);
    if (rate != kRate)
        return {};
    std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

TEST(DemoVoice, IsAPhraseOfAboutThreeSecondsWithNoLongQuietStretch)
{
    const std::vector<std::int16_t> voice = ReadDemoVoice();
    ASSERT_FALSE(voice.empty());
    auto loud = [](std::int16_t s) { return s > kQuietPeak; };
    const auto first = std::find_if(voice.begin(), voice.end(), loud);
    const auto last = std::find_if(voice.rbegin(), voice.rend(), loud).base();
    ASSERT_NE(first, voice.end());
    const double seconds = static_cast<double>(last - first) / kRate;
    EXPECT_GT(seconds, 2.5);
    EXPECT_LT(seconds, 3.2); // listening lasts at most 65 frames
    long longestQuiet = 0;
    for (auto it = first; it != last;) {
        const auto next = std::find_if(it + 1, last, loud);
        longestQuiet = std::max<long>(longestQuiet, next - it);
        it = next;
    }
    EXPECT_LT(longestQuiet, kRate / 5) << "samples at or below the quiet peak in a row";
}

// The blocks as the microphone cuts them, from any start within a block, run
// through the analyser as the listening tree would.
TEST(DemoVoice, GrowsARichTreeFromWhereverTheBlocksFall)
{
    const std::vector<std::int16_t> voice = ReadDemoVoice();
    ASSERT_FALSE(voice.empty());
    Spectrum spectrum;
    ASSERT_TRUE(spectrum.Init(4096));
    for (int phase : {0, 2000, 4000, 6000}) {
        TreeNode root;
        ASSERT_TRUE(root.Create(nullptr));
        VoiceAnalyser analyser;
        std::vector<std::int16_t> area(16000, 0);
        size_t at = phase;
        // Waiting: the first loud block wakes the tree and is not analysed.
        for (; at + kBlock <= voice.size(); at += kBlock)
            if (*std::max_element(voice.begin() + at, voice.begin() + at + kBlock) > kQuietPeak)
                break;
        at += kBlock;
        int frames = 0;
        int quiet = 0;
        while (quiet < 5 && frames < 65) {
            std::fill(area.begin(), area.begin() + kBlock, 0);
            if (at + kBlock <= voice.size())
                std::copy(voice.begin() + at, voice.begin() + at + kBlock, area.begin());
            at += kBlock;
            analyser.StepOn(area.data(), spectrum, root);
            ++frames;
            quiet = analyser.peak > kQuietPeak ? 0 : quiet + 1;
        }
        EXPECT_EQ(quiet, 5) << "phase " << phase << ": listening must end on the silence after the phrase";
        EXPECT_GT(frames, 50) << "phase " << phase;
        root.branchCount = analyser.BranchCount(root);
        EXPECT_EQ(root.branchCount, 4) << "phase " << phase;
        EXPECT_GE(analyser.BranchScale(root), 0.5f) << "phase " << phase;
        EXPECT_LT(analyser.BranchAngle(root), 90.0f) << "phase " << phase;
    }
}

} // namespace
