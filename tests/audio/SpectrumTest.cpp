#include "audio/Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kPoints = 4096;

std::vector<std::int16_t> Sine(double cyclesPerWindow, double amplitude)
{
    std::vector<std::int16_t> samples(8000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2.0 * M_PI * cyclesPerWindow * static_cast<double>(i) / kPoints)));
    return samples;
}

class SpectrumTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(spectrum.Init(kPoints)); }
    Spectrum spectrum;
};

TEST_F(SpectrumTest, InitPreparesAHannWindowOfTheGivenSize)
{
    EXPECT_EQ(spectrum.pointCount, kPoints);
    EXPECT_FLOAT_EQ(spectrum.window[0], 0.0f);
    EXPECT_NEAR(spectrum.window[kPoints / 2], 1.0f, 1e-6f);
    EXPECT_NEAR(spectrum.window[kPoints / 4], 0.5f, 1e-4f);
}

TEST_F(SpectrumTest, SilenceIsTheFloorInEveryBin)
{
    const std::vector<std::int16_t> silence(8000, 0);
    EXPECT_TRUE(spectrum.Analyse(silence.data(), 480.0f));
    for (int k = 0; k < kPoints / 2; ++k)
        ASSERT_EQ(spectrum.levels[k], 480.0f) << "bin " << k;
}

// A tone exactly on bin 10 lands in that bin with a quarter of its amplitude
// times the block length, which puts it -40·log10(A / (2 · 23170.475)) down.
TEST_F(SpectrumTest, AToneOnABinReadsHowFarBelowFullScaleItIs)
{
    const auto tone = Sine(10.0, 10000.0);
    spectrum.Analyse(tone.data(), 480.0f);
    EXPECT_NEAR(spectrum.levels[10], -40.0 * std::log10(10000.0 / (2.0 * 23170.475)), 0.02);
    // Two bins away the Hann window has no leakage left to speak of.
    EXPECT_GT(spectrum.levels[13], spectrum.levels[10] + 100.0f);
    EXPECT_GT(spectrum.levels[7], spectrum.levels[10] + 100.0f);
}

// A block held at full scale puts more into bin 0 than a full-scale sine
// would, so that bin reads below zero.
TEST_F(SpectrumTest, ABinLouderThanAFullScaleSineReadsBelowZero)
{
    const std::vector<std::int16_t> full(8000, 32767);
    spectrum.Analyse(full.data(), 480.0f);
    EXPECT_NEAR(spectrum.levels[0], -40.0 * std::log10(32767.0 / 23170.475), 0.02);
    EXPECT_LT(spectrum.levels[0], 0.0f);
}

// One sample of 1 in a silent block is about 300 down in every bin; with a
// floor of a smaller number those bins read the floor instead.
TEST_F(SpectrumTest, QuietBinsAreClampedToTheFloor)
{
    std::vector<std::int16_t> impulse(8000, 0);
    impulse[kPoints / 2] = 1;
    spectrum.Analyse(impulse.data(), 480.0f);
    const double unclamped = -40.0 * std::log10(1.0 / (kPoints / 2 * 23170.475));
    EXPECT_NEAR(spectrum.levels[0], unclamped, 0.01);
    EXPECT_NEAR(spectrum.levels[1000], unclamped, 0.01);
    spectrum.Analyse(impulse.data(), 100.0f);
    EXPECT_EQ(spectrum.levels[0], 100.0f);
    EXPECT_EQ(spectrum.levels[1000], 100.0f);
}

// Only the first n samples of the block count.
TEST_F(SpectrumTest, SamplesBeyondTheWindowAreIgnored)
{
    std::vector<std::int16_t> block(8000, 0);
    for (size_t i = kPoints; i < block.size(); ++i)
        block[i] = 20000;
    spectrum.Analyse(block.data(), 480.0f);
    EXPECT_EQ(spectrum.levels[0], 480.0f);
}

TEST(SpectrumInit, RefusesASizeTheTransformCannotTake)
{
    Spectrum spectrum;
    EXPECT_FALSE(spectrum.Init(1000));
}

} // namespace
