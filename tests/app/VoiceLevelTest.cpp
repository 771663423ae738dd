/*
 * Checks the conversion of 16-bit peaks to decibels below full scale, and the hint logged for
 * sound too soft to start a tree. The hint cases feed timed peaks to a fresh QuietVoiceHint and
 * compare everything it logs, time stamps removed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/VoiceLevel.h"
#include "platform/log.h"
#include "tests/support/LogLines.h"
#include "tree/Tree.h"

TEST(VoiceLevel, PeaksInDecibelsBelowFullScale)
{
    EXPECT_NEAR(PeakDbfs(32768), 0.0, 1e-9);
    // Half of full scale: 20 * log10(16384 / 32768) = -6.02.
    EXPECT_NEAR(PeakDbfs(16384), -6.02, 0.01);
    EXPECT_NEAR(WakeDbfs(), -18.27, 0.01);
    // Silence has no finite level in decibels, so only an upper bound is asked.
    EXPECT_LT(PeakDbfs(0), -100.0);
    // The tree listens for the highest sample, not the largest swing.
    const std::vector<std::int16_t> block = {-30000, 120, 3999, -4};
    EXPECT_EQ(BlockPeak(block.data(), static_cast<int>(block.size())), 3999);
}

// Sound between -30 dBFS and the tree's level is told, at most once a minute;
// quieter sound, and a voice loud enough, are not.
TEST(VoiceLevel, ASoftVoiceIsToldOnceAMinute)
{
    struct Block {
        std::uint32_t now;
        std::int32_t peak;
    };
    // Levels are told rounded: 2500 is -22.35 dBFS and reads -22; 800 is -32.2, under the floor.
    // The minute runs from the last line told: 30000 stays silent after 1000, and 61000, exactly
    // 60000 ms on, is told.
    const struct {
        const char* what;
        std::vector<Block> blocks;
        std::string told;
    } cases[] = {
        {"a soft voice",
         {{0, 2500}, {50, 2600}},
         "quorin: heard sound up to -22 dBFS; a voice must pass -18 dBFS to start a tree\n"},
        {"a quiet room", {{0, 800}, {50, 0}}, ""},
        {"a voice that starts a tree", {{0, Tree::kWakePeak + 1}}, ""},
        {"at the tree's level exactly",
         {{0, Tree::kWakePeak}},
         "quorin: heard sound up to -18 dBFS; a voice must pass -18 dBFS to start a tree\n"},
        {"a minute apart",
         {{1000, 2000}, {30000, 2000}, {61000, 3000}},
         "quorin: heard sound up to -24 dBFS; a voice must pass -18 dBFS to start a tree\n"
         "quorin: heard sound up to -21 dBFS; a voice must pass -18 dBFS to start a tree\n"},
    };
    platform::log::Configure(true, false);
    for (const auto& c : cases) {
        QuietVoiceHint hint;
        testing::internal::CaptureStderr();
        for (const Block& block : c.blocks)
            hint.Heard(block.now, block.peak);
        EXPECT_EQ(testsupport::WithoutTimeStamps(testing::internal::GetCapturedStderr()), c.told) << c.what;
    }
}
