#include "audio/VoiceAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/Spectrum.h"
#include "tree/TreeNode.h"

namespace {

constexpr int kPoints = 4096;

// A block of the World's sample area: 16000 samples, the block in the first
// 8000, made of sines centred on the given bins.
std::vector<std::int16_t> Tones(std::initializer_list<std::pair<int, double>> binsAndAmplitudes)
{
    std::vector<std::int16_t> samples(16000, 0);
    for (int i = 0; i < 8000; ++i) {
        double value = 0.0;
        for (const auto& [bin, amplitude] : binsAndAmplitudes)
            value += amplitude * std::sin(2.0 * M_PI * bin * i / kPoints);
        samples[i] = static_cast<std::int16_t>(std::lround(value));
    }
    return samples;
}

class VoiceAnalyserSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(spectrum.Init(kPoints));
        ASSERT_TRUE(root.Create(nullptr));
    }
    void Step(const std::vector<std::int16_t>& samples) { analyser.StepOn(samples.data(), spectrum, root); }
    const TreeRing& LastRing() const { return root.rings[root.ringCount - 1]; }

    Spectrum spectrum;
    TreeNode root;
    VoiceAnalyser analyser;
};

int ExpectedCode(int band)
{
    const int lastBands[] = {2, 3, 4, 5, 6, 7, 9, 11, 13, 15, 17, 18, 20, 22, 25, 39};
    for (int code = 1; code <= 16; ++code)
        if (band <= lastBands[code - 1])
            return code;
    return -1;
}

// Every band of the table: its code, its side of the bend (roll, 45 degrees a
// code, from 0 again at code 9) and its step length (loudness below code 9,
// 0.5 from code 9 on).
TEST_F(VoiceAnalyserSteps, EachBandGivesItsCodeSideAndLength)
{
    for (int bin = 1; bin < 40; ++bin) {
        root.Reset(0.6f);
        Step(Tones({{bin, 10000.0}}));
        ASSERT_EQ(analyser.band, bin);
        EXPECT_GE(analyser.peak, 9990);
        const TreeRing& ring = LastRing();
        const int code = ExpectedCode(bin);
        EXPECT_EQ(ring.code, code) << "bin " << bin;
        EXPECT_EQ(ring.amplitude, analyser.peak);
        const float length = std::sqrt(ring.center.Dot(ring.center));
        EXPECT_NEAR(length, code >= 9 ? 0.5f : 0.4f, 1e-5f) << "bin " << bin;
        // The bend leans the path away from the side picked by the roll.
        const double roll = std::atan2(-ring.center.x, -ring.center.z) * 180.0 / M_PI;
        const double expectedRoll = 45.0 * ((code - 1) % 8);
        EXPECT_NEAR(std::remainder(roll - expectedRoll, 360.0), 0.0, 0.01) << "bin " << bin;
    }
}

TEST_F(VoiceAnalyserSteps, LoudnessLengthensAndStraightensTheStep)
{
    struct Case {
        int peak;
        float length;
        float bend;
    };
    // peak 20000 and above: s = 1; 15000: s = 0.75; up to 10000: s = 0.5.
    for (const Case& c : {Case{30000, 0.8f, 1.5f}, Case{15000, 0.6f, 2.25f}, Case{8000, 0.4f, 3.0f}}) {
        root.Reset(0.6f);
        std::vector<std::int16_t> block = Tones({{6, 3000.0}});
        block[7000] = static_cast<std::int16_t>(c.peak > 32767 ? 32767 : c.peak);
        Step(block);
        const Vector3& centre = LastRing().center;
        EXPECT_NEAR(std::sqrt(centre.Dot(centre)), c.length, 1e-5f) << c.peak;
        EXPECT_NEAR(std::asin(std::sqrt(centre.x * centre.x + centre.z * centre.z) / c.length) * 180.0 / M_PI, c.bend,
                    1e-3)
            << c.peak;
    }
}

// The peak counts only positive samples, anywhere in the 16000; 4000 is quiet.
TEST_F(VoiceAnalyserSteps, APeakOf4000IsQuietAnd4001IsNot)
{
    std::vector<std::int16_t> block = Tones({{10, 3000.0}});
    block[7000] = 4000;
    block[7001] = -32768;
    Step(block);
    EXPECT_EQ(analyser.peak, 4000);
    EXPECT_EQ(analyser.band, 10);
    EXPECT_EQ(LastRing().code, 0);

    block[7000] = 4001;
    Step(block);
    EXPECT_EQ(analyser.peak, 4001);
    EXPECT_EQ(LastRing().code, 8);
}

TEST_F(VoiceAnalyserSteps, SilenceAndNegativeBlocksArePeakZeroCodeZero)
{
    Step(std::vector<std::int16_t>(16000, 0));
    EXPECT_EQ(analyser.peak, 0);
    EXPECT_EQ(analyser.band, 0);
    EXPECT_EQ(LastRing().code, 0);
    EXPECT_EQ(LastRing().amplitude, 0);

    Step(std::vector<std::int16_t>(16000, -20000));
    EXPECT_EQ(analyser.peak, 0);
    EXPECT_EQ(LastRing().code, 0);
}

// Levels are compared as whole numbers: a louder later bin that truncates to
// the same level as an earlier one does not win.
TEST_F(VoiceAnalyserSteps, TiesGoToTheLowerBin)
{
    Step(Tones({{12, 8000.0}, {20, 8100.0}}));
    EXPECT_EQ(static_cast<int>(spectrum.levels[12]), static_cast<int>(spectrum.levels[20]));
    EXPECT_LT(spectrum.levels[20], spectrum.levels[12]);
    EXPECT_EQ(analyser.band, 12);
    EXPECT_EQ(LastRing().code, 9);
}

// Rings made to order: the features read only the codes and amplitudes.
class VoiceFeatures : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.Create(nullptr)); }
    void SetCodes(const std::vector<int>& codes)
    {
        root.ringCount = static_cast<int>(codes.size());
        for (size_t i = 0; i < codes.size(); ++i)
            root.rings[i].code = codes[i];
    }
    // The controller's order: ShapeType reads the branch count just stored.
    int Shape()
    {
        root.branchCount = analyser.BranchCount(root);
        return analyser.ShapeType(root);
    }
    TreeNode root;
    VoiceAnalyser analyser;
};

struct FeatureCase {
    std::vector<int> codes;
    int branchCount;
    int shapeType;
    float branchAngle;
};

TEST_F(VoiceFeatures, CodesGiveCountShapeAndAngle)
{
    const FeatureCase cases[] = {
        {{0, 1, 1, 5, 5, 9, 9}, 2, 1, 90.0f},
        // Means 1.846, 5.538, 12.0: only the first difference is examined.
        {{0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12}, 3, 5, 90.0f},
        // Means 7.846, 7.385, 4.154: the base ring pulls the first one down.
        {{0, 12, 12, 10, 10, 8, 8, 6, 6, 4, 4, 2, 2}, 3, 1, 90.0f},
        // Means 1.143, 9.143, 12.571, 12.571: differences 8.0 and 3.43.
        {{0, 1, 3, 5, 7, 9, 11, 13, 15, 16, 14, 12, 10, 8}, 4, 5, 90.0f},
        // N = 14, k = 3: L = 4.667, so the segments hold 4, 5 and 5 rings;
        // means 6 / L and 22 / L differ by 3.43. Dividing by each segment's
        // own count (1.5, 4.4) or taking L = 4 (1.5, 4.0) would give 0.
        {{0, 2, 2, 2, 4, 4, 4, 4, 6, 8, 8, 8, 8, 8}, 3, 5, 90.0f},
        {{0, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16}, 2, 1, 45.0f},
        {{0, 4, 4, 4, 4, 4}, 1, 1, 90.0f},
        {{0, 0, 0}, 1, 1, 90.0f},
        // Means 2.5, 4.5, 11.5: rising, but not steeply all the way.
        {{0, 1, 2, 3, 4, 5, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 1, 1, 1, 1}, 4, 0, 90.0f},
        // Falling steeply, then falling gently.
        {{16, 16, 16, 16, 16, 16, 12, 12, 12, 12, 12, 12, 8, 8, 8, 8, 8, 8, 1, 2, 3, 4, 5, 6}, 4, 6, 90.0f},
        {{16, 16, 16, 16, 16, 16, 14, 14, 14, 14, 14, 14, 12, 12, 12, 12, 12, 12, 1, 2, 3, 4, 5, 6}, 4, 2, 90.0f},
    };
    for (const FeatureCase& c : cases) {
        SetCodes(c.codes);
        EXPECT_EQ(analyser.BranchCount(root), c.branchCount) << ::testing::PrintToString(c.codes);
        EXPECT_EQ(Shape(), c.shapeType) << ::testing::PrintToString(c.codes);
        EXPECT_EQ(analyser.BranchAngle(root), c.branchAngle) << ::testing::PrintToString(c.codes);
        EXPECT_EQ(analyser.DepthLimit(root), 4);
    }
}

TEST_F(VoiceFeatures, JumpCountsPickTheAngle)
{
    // j jumps of more than two codes: 0..4 and 20+ give 90, then 60, 45, 30.
    const std::pair<int, float> cases[] = {{4, 90.0f}, {5, 60.0f}, {9, 60.0f}, {10, 45.0f},
                                           {14, 45.0f}, {15, 30.0f}, {19, 30.0f}, {20, 90.0f}};
    for (const auto& [jumps, angle] : cases) {
        std::vector<int> codes{5};
        for (int j = 0; j < jumps; ++j)
            codes.push_back(codes.back() == 5 ? 8 : 5);
        codes.push_back(codes.back() + 2 > 16 ? codes.back() - 2 : codes.back() + 2);
        SetCodes(codes);
        EXPECT_EQ(analyser.BranchAngle(root), angle) << jumps;
    }
}

TEST_F(VoiceFeatures, DistinctCodesGiveTheBranchCount)
{
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 3}, {8, 4}, {16, 4}};
    for (const auto& [distinct, count] : cases) {
        std::vector<int> codes{0, 0};
        for (int code = 1; code <= distinct; ++code)
            codes.insert(codes.end(), {code, code});
        SetCodes(codes);
        EXPECT_EQ(analyser.BranchCount(root), count) << distinct;
    }
}

TEST_F(VoiceFeatures, TheClimbingLevelOfTheAmplitudesGivesTheScale)
{
    struct Case {
        std::vector<int> amplitudes;
        float scale;
    };
    const Case cases[] = {
        // 2500, 7250, 7625 (8000 > 7250), 13812.
        {{0, 5000, 12000, 8000, 20000}, 0.5f},
        {{0, 11000}, 0.3f},
        {{0, 12000, 12000}, 0.4f},
        {{0, 32000}, 0.6f},
        {{0, 32000, 32000}, 0.7f},
        {{0}, 1.0f},
    };
    for (const Case& c : cases) {
        root.ringCount = static_cast<int>(c.amplitudes.size());
        for (size_t i = 0; i < c.amplitudes.size(); ++i)
            root.rings[i].amplitude = c.amplitudes[i];
        EXPECT_EQ(analyser.BranchScale(root), c.scale) << ::testing::PrintToString(c.amplitudes);
    }
}

TEST_F(VoiceFeatures, ABaseRingAloneGivesTheDefaults)
{
    SetCodes({0});
    EXPECT_EQ(analyser.BranchScale(root), 1.0f);
    EXPECT_EQ(analyser.BranchAngle(root), 90.0f);
    EXPECT_EQ(analyser.BranchCount(root), 1);
}

} // namespace
