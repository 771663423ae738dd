// The lane steps that use the processor's own instructions against their
// generic forms, bit for bit, on the values where instructions and generic
// code part most easily: NaN, signed zeros, infinities, saturation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "platform/render/lanes.h"
#include "platform/render/texture.h"

namespace {

using namespace platform::render::lanes;

template <typename V>
bool SameBits(V a, V b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(LanesTest, MinAndMaxTakeTheSecondWhereEitherIsNaN)
{
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 255.0f, 1.0e9f, -1.0e9f, kInf, -kInf, kNaN, 1.0e-40f};
    int compared = 0;
    for (float a0 : values)
        for (float b0 : values)
            for (float a1 : values) {
                // Lanes 2 and 3 hold the pair the other way round.
                F32x4 a = {a0, a1, b0, a1}, b = {b0, b0, a0, -a1};
                ASSERT_TRUE(SameBits(Min(a, b), generic::Min(a, b))) << a0 << " " << b0 << " " << a1;
                ASSERT_TRUE(SameBits(Max(a, b), generic::Max(a, b))) << a0 << " " << b0 << " " << a1;
                ++compared;
            }
    // The generic form itself: NaN in either place gives the second.
    EXPECT_TRUE(std::isnan(Min(Splat(1.0f), Splat(kNaN))[0]));
    EXPECT_EQ(Min(Splat(kNaN), Splat(1.0f))[0], 1.0f);
    EXPECT_EQ(Max(Splat(kNaN), Splat(-1.0f))[0], -1.0f);
    EXPECT_EQ(compared, 11 * 11 * 11);
}

// Every mask of `Lanes` lanes of `Lane`: all ones for a compare's true
// lanes, and lanes where only the sign bit or only the others are set.
template <typename Mask, typename Lane, int kLanes>
void ExpectLaneBitsOfEveryMask()
{
    for (int bits = 0; bits < (1 << kLanes); ++bits) {
        const Lane set[] = {-1, std::numeric_limits<Lane>::min()};
        const Lane clear[] = {0, std::numeric_limits<Lane>::max()};
        for (int kind = 0; kind < 2; ++kind) {
            Mask mask;
            for (int i = 0; i < kLanes; ++i)
                mask[i] = (bits >> i & 1) ? set[kind] : clear[kind];
            EXPECT_EQ(LaneBits(mask), bits);
            EXPECT_EQ(generic::LaneBits(mask), bits);
        }
    }
}

TEST(LanesTest, LaneBitsReadEachLanesSignBit)
{
    ExpectLaneBitsOfEveryMask<I32x4, std::int32_t, 4>();
    ExpectLaneBitsOfEveryMask<I16x8, std::int16_t, 8>();
}

TEST(LanesTest, AddSaturatedStopsAt255ForEveryPairOfBytes)
{
    for (int a = 0; a < 256; ++a) {
        for (int b0 = 0; b0 < 256; b0 += 16) {
            U8x16 va, vb;
            for (int i = 0; i < 16; ++i) {
                va[i] = static_cast<std::uint8_t>(a);
                vb[i] = static_cast<std::uint8_t>(b0 + i);
            }
            U8x16 sum = AddSaturated(va, vb);
            ASSERT_TRUE(SameBits(sum, generic::AddSaturated(va, vb))) << a << " + " << b0;
            for (int i = 0; i < 16; ++i)
                ASSERT_EQ(static_cast<int>(sum[i]), std::min(255, a + b0 + i)) << a << " + " << b0 + i;
        }
    }
}

TEST(LanesTest, NarrowAndStore16x4KeepEveryValueInRange)
{
    std::mt19937 random(20270104);
    for (int run = 0; run < 20000; ++run) {
        U16x8 low, high;
        for (int i = 0; i < 8; ++i) {
            low[i] = static_cast<std::uint16_t>(random() % 256);
            high[i] = static_cast<std::uint16_t>(run < 256 ? run : random() % 256);
        }
        U8x16 bytes = Narrow(low, high);
        ASSERT_TRUE(SameBits(bytes, generic::Narrow(low, high)));
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(bytes[i], low[i]) << i;
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(bytes[8 + i], high[i]);

        I32x4 depths;
        for (int i = 0; i < 4; ++i)
            depths[i] = static_cast<std::int32_t>(run < 4 ? 65535 * (run & 1) : random() % 65536);
        std::uint16_t stored[4] = {}, expected[4] = {};
        Store16x4(stored, depths);
        generic::Store16x4(expected, depths);
        ASSERT_EQ(std::memcmp(stored, expected, sizeof stored), 0);
        I32x4 loaded = Load16x4(stored);
        ASSERT_TRUE(SameBits(loaded, depths));

        // Pixel numbers, the ends of 16 bits' range among them.
        I32x4 pixelsLow, pixelsHigh;
        for (int i = 0; i < 4; ++i) {
            pixelsLow[i] = run < 2 ? (run == 0 ? -32768 : 32767) : static_cast<std::int32_t>(random() % 65536) - 32768;
            pixelsHigh[i] = static_cast<std::int32_t>(random() % 65536) - 32768;
        }
        const I16x8 narrowed = Narrow(pixelsLow, pixelsHigh);
        ASSERT_TRUE(SameBits(narrowed, generic::Narrow(pixelsLow, pixelsHigh)));
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(narrowed[i], pixelsLow[i]);
            ASSERT_EQ(narrowed[4 + i], pixelsHigh[i]);
        }
    }
}

// The one-pixel filter in lanes against the same sums two channels at a time.
TEST(LanesTest, BilinearInLanesGivesLerpTexelsSums)
{
    std::mt19937 random(4);
    for (int run = 0; run < 20000; ++run) {
        std::uint32_t t[4];
        for (std::uint32_t& texel : t)
            texel = run < 16 ? (run & 1 ? 0xFFFFFFFFu : 0u) : static_cast<std::uint32_t>(random());
        const std::uint32_t fs = run % 257, ft = random() % 257;
        const std::uint32_t expected = platform::render::LerpTexel(platform::render::LerpTexel(t[0], t[1], fs),
                                                                   platform::render::LerpTexel(t[2], t[3], fs), ft);
        ASSERT_EQ(platform::render::Bilinear(t[0], t[1], t[2], t[3], fs, ft), expected) << "run " << run;
    }
}

} // namespace
