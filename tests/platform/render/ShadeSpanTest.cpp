// The four-pixel shaders against the one-pixel ones, bit for bit, over many
// random spans: states, planes and texture coordinates well beyond what the
// golden scenes reach (clamped and wrapped coordinates far outside the
// texture, every mip level and the boundaries between them, spans ending at
// the row's last pixel, every depth comparison).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/render/lanes.h"
#include "platform/render/shade.h"

namespace {

using namespace platform::render;

constexpr int kWidth = 37; // not a multiple of four: groups reach the row's end
constexpr int kHeight = 6;

// A mip chain of random texels, halving down to 1 x 1.
struct Chain {
    Chain(int width, int height, std::mt19937& random)
    {
        view.levelCount = 0;
        for (int w = width, h = height;; w = std::max(1, w / 2), h = std::max(1, h / 2)) {
            std::vector<std::uint32_t> level(static_cast<std::size_t>(w) * h);
            for (std::uint32_t& texel : level)
                texel = random();
            // Some fully opaque and fully white texels, which have fast paths.
            level[0] = 0xFFFFFFFFu;
            texels.push_back(std::move(level));
            view.levels[view.levelCount++] = {w, h, w * 4, nullptr};
            if (w == 1 && h == 1)
                break;
        }
        for (int i = 0; i < view.levelCount; ++i)
            view.levels[i].texels = texels[i].data();
    }
    std::vector<std::vector<std::uint32_t>> texels;
    TextureView view{};
};

class ShadeSpanTest : public ::testing::Test {
protected:
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    Plane RandomPlane(float at, float spread) { return {at, Uniform(-spread, spread), Uniform(-spread, spread)}; }

    RasterState RandomState(const TextureView* texture)
    {
        RasterState s;
        s.depthTest = Pick(4) != 0;
        s.depthWrite = Pick(2) != 0;
        s.depthCompare = static_cast<Compare>(Pick(8));
        s.blend = true;
        const BlendFactor kPairs[3][2] = {{BlendFactor::One, BlendFactor::Zero},
                                          {BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha},
                                          {BlendFactor::One, BlendFactor::One}};
        int pair = Pick(3);
        s.srcBlend = kPairs[pair][0];
        s.dstBlend = kPairs[pair][1];
        s.colorOp = static_cast<StageOp>(Pick(4));
        s.colorArg1 = static_cast<StageArg>(Pick(2));
        s.colorArg2 = static_cast<StageArg>(Pick(2));
        s.alphaOp = static_cast<StageOp>(Pick(4));
        s.alphaArg1 = static_cast<StageArg>(Pick(2));
        s.alphaArg2 = static_cast<StageArg>(Pick(2));
        s.addressU = static_cast<Addressing>(Pick(2));
        s.addressV = static_cast<Addressing>(Pick(2));
        s.mipmapping = Pick(3) != 0;
        s.texture = texture;
        return s;
    }

    // Planes as setup makes them: attributes times q, q positive over the row.
    Triangle RandomTriangle(const RasterState& s)
    {
        Triangle t{};
        t.x0 = Uniform(0.0f, kWidth);
        t.y0 = Uniform(0.0f, kHeight);
        t.perspective = Pick(2) != 0;
        t.flatColor = Pick(2) != 0;
        t.flatArgb = Pick(4) == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(random());
        t.z = RandomPlane(Uniform(-0.2f, 1.2f), 0.05f);
        float q = t.perspective ? Uniform(0.2f, 3.0f) : 1.0f;
        t.q = t.perspective ? Plane{q, Uniform(-0.005f, 0.005f) * q, Uniform(-0.005f, 0.005f) * q} : Plane{1.0f, 0, 0};
        // Texture steps from a hundredth of a texel to hundreds: every mip level.
        float step = std::pow(10.0f, Uniform(-3.0f, 1.0f));
        t.u = RandomPlane(Uniform(-4.0f, 4.0f) * q, step * q);
        t.v = RandomPlane(Uniform(-4.0f, 4.0f) * q, step * q);
        for (Plane& c : t.color)
            c = RandomPlane(Uniform(-20.0f, 275.0f) * q, 12.0f * q);
        t.textured = TexelMatters(s, t.flatColor, t.flatArgb);
        return t;
    }

    void SetUp() override
    {
        if (!lanes::kInRegisters)
            GTEST_SKIP() << "no four-pixel shaders: this processor has no vector registers for them";
    }

    std::mt19937 random{20261218};
};

TEST_F(ShadeSpanTest, FourPixelShadersMatchThePixelByPixelOnesBitForBit)
{
    Chain square(16, 16, random), wide(64, 4, random), odd(12, 10, random);
    const TextureView* textures[] = {&square.view, &wide.view, &odd.view, nullptr};
    std::vector<std::uint32_t> colorStart(kWidth * kHeight), colorScalar, colorWide;
    std::vector<std::uint16_t> depthStart(kWidth * kHeight), depthScalar, depthWide;
    int shadersCompared = 0, pixelsChanged = 0;
    for (int run = 0; run < 20000; ++run) {
        RasterState s = RandomState(textures[Pick(4)]);
        Triangle t = RandomTriangle(s);
        SpanShader wideShader = ChooseWideShader(t, s);
        if (wideShader == nullptr)
            continue; // drawn pixel by pixel anyway
        for (std::uint32_t& c : colorStart)
            c = random();
        for (std::uint16_t& d : depthStart)
            d = static_cast<std::uint16_t>(random());
        colorScalar = colorWide = colorStart;
        depthScalar = depthWide = depthStart;
        int y = Pick(kHeight);
        int xBegin = Pick(kWidth);
        int xEnd = Pick(3) == 0 ? kWidth - 1 : std::min(kWidth - 1, xBegin + Pick(12));
        Target scalarTarget{colorScalar.data(), depthScalar.data(), kWidth, kHeight};
        Target wideTarget{colorWide.data(), depthWide.data(), kWidth, kHeight};
        ChooseScalarShader(t, s)(t, s, y, xBegin, xEnd, scalarTarget);
        wideShader(t, s, y, xBegin, xEnd, wideTarget);
        ASSERT_EQ(colorWide, colorScalar) << "run " << run;
        ASSERT_EQ(depthWide, depthScalar) << "run " << run;
        ++shadersCompared;
        for (std::size_t i = 0; i < colorStart.size(); ++i)
            pixelsChanged += colorScalar[i] != colorStart[i];
    }
    EXPECT_GT(shadersCompared, 15000);
    // The comparison means something only if the spans really drew.
    EXPECT_GT(pixelsChanged, 20000);
}

// Texture coordinates landing exactly on texel centres and level
// boundaries: the fixed-point rounding and the level choice at their edges.
TEST_F(ShadeSpanTest, TexelCentresAndLevelBoundariesMatchBitForBit)
{
    Chain chain(32, 32, random);
    std::vector<std::uint32_t> colorScalar(kWidth * kHeight), colorWide;
    std::vector<std::uint16_t> depth(kWidth * kHeight, 0xFFFF);
    for (int run = 0; run < 4000; ++run) {
        RasterState s = RandomState(&chain.view);
        s.depthTest = false;
        s.colorOp = StageOp::SelectArg1;
        s.colorArg1 = StageArg::Texture;
        Triangle t{};
        t.flatColor = true;
        t.flatArgb = 0xFFFFFFFFu;
        t.textured = true;
        t.perspective = Pick(2) != 0;
        t.q = {1.0f, 0.0f, 0.0f};
        // Steps of whole, half and power-of-two texels from a texel centre.
        float texel = 1.0f / 32.0f;
        float step = texel * std::ldexp(1.0f, Pick(12) - 4) * (Pick(2) ? 1.0f : 0.5f);
        t.u = {(Pick(64) + 0.5f) * texel, step, Pick(2) ? step : 0.0f};
        t.v = {(Pick(64) - 16 + 0.5f) * texel, Pick(2) ? step : 0.0f, step};
        colorWide = colorScalar;
        int y = Pick(kHeight);
        ChooseScalarShader(t, s)(t, s, y, 0, kWidth - 1, Target{colorScalar.data(), depth.data(), kWidth, kHeight});
        ChooseWideShader(t, s)(t, s, y, 0, kWidth - 1, Target{colorWide.data(), depth.data(), kWidth, kHeight});
        ASSERT_EQ(colorWide, colorScalar) << "run " << run;
    }
}

} // namespace
