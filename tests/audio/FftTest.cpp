/*
 * Checks the Fft class against a slow transform computed from the definition, against signals
 * whose spectrum is known by hand, and for bit-identical results on its two code paths. Data is
 * one float array of 2 * n values, real and imaginary parts in turn, which Transform overwrites in
 * place. Init must succeed first and fixes size and direction. The choice between the wide and the
 * baseline path is shared by the whole process, so tests that switch it restore it at their end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "audio/Fft.h"

namespace {

// The seed is fixed by the caller, so a failing size can be run again with the same values.
std::vector<float> RandomSignal(int n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> data(2 * n);
    for (float& x : data)
        x = value(generator);
    return data;
}

// The transform by its definition, in double precision.
std::vector<std::complex<double>> ReferenceDft(const std::vector<float>& data, int sign)
{
    const int n = static_cast<int>(data.size() / 2);
    std::vector<std::complex<double>> out(n);
    for (int k = 0; k < n; ++k) {
        std::complex<double> sum = 0.0;
        for (int j = 0; j < n; ++j) {
            // The angle repeats every n steps, so j * k is reduced modulo n while still an exact
            // integer; a large angle would lose digits in the sine and cosine. The product is
            // widened first so that it cannot overflow an int.
            const double angle = sign * 2.0 * M_PI * static_cast<double>((static_cast<long long>(j) * k) % n) / n;
            sum += std::complex<double>(data[2 * j], data[2 * j + 1]) * std::polar(1.0, angle);
        }
        out[k] = sum;
    }
    return out;
}

// Largest distance between the two, relative to the largest magnitude.
double RelativeError(const std::vector<float>& got, const std::vector<std::complex<double>>& want)
{
    // The tiny starting scale keeps an all-zero reference from dividing by zero.
    double error = 0.0, scale = 1e-30;
    for (std::size_t k = 0; k < want.size(); ++k) {
        error = std::max(error, std::abs(std::complex<double>(got[2 * k], got[2 * k + 1]) - want[k]));
        scale = std::max(scale, std::abs(want[k]));
    }
    return error / scale;
}


} // namespace

TEST(FftTest, MatchesTheDefinitionInBothDirections)
{
    for (int n : {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192}) {
        for (bool forward : {true, false}) {
            SCOPED_TRACE(testing::Message() << "n = " << n << (forward ? " forward" : " inverse"));
            std::vector<float> data = RandomSignal(n, static_cast<unsigned>(n));
            std::vector<std::complex<double>> want = ReferenceDft(data, forward ? -1 : 1);
            // The definition leaves the inverse sum unscaled, while Fft's inverse divides by n, so
            // the reference is divided too.
            if (!forward)
                for (auto& x : want)
                    x /= n;
            Fft fft;
            ASSERT_TRUE(fft.Init(n, true, forward));
            fft.Transform(data.data());
            // Rounding error builds up with the number of passes, log2(n), so the limit grows with
            // it: 2e-6 at n = 1 and 2.8e-5 at n = 8192.
            EXPECT_LT(RelativeError(data, want), 2e-6 * (1 + std::log2(n)));
        }
    }
}

TEST(FftTest, ImpulseGivesOneEverywhere)
{
    const int n = 4096;
    Fft fft;
    ASSERT_TRUE(fft.Init(n, true, true));
    std::vector<float> data(2 * n, 0.0f);
    // Only sample 0 is set, and its factor is 1 at every output point, so no twiddle factor may
    // show in the result.
    data[0] = 1.0f;
    fft.Transform(data.data());
    for (int k = 0; k < n; ++k) {
        ASSERT_NEAR(data[2 * k], 1.0f, 1e-6f) << k;
        ASSERT_NEAR(data[2 * k + 1], 0.0f, 1e-6f) << k;
    }
}

TEST(FftTest, ConstantGivesNAtPointZeroOnly)
{
    const int n = 4096;
    Fft fft;
    ASSERT_TRUE(fft.Init(n, true, true));
    std::vector<float> data(2 * n, 0.0f);
    for (int j = 0; j < n; ++j)
        data[2 * j] = 1.0f;
    fft.Transform(data.data());
    // At point 0 all 4096 ones add up; at the other points they are spread evenly round the circle
    // and cancel.
    EXPECT_NEAR(data[0], static_cast<float>(n), 1e-3f);
    EXPECT_NEAR(data[1], 0.0f, 1e-3f);
    for (int k = 1; k < n; ++k)
        ASSERT_LT(std::hypot(data[2 * k], data[2 * k + 1]), 1e-3f) << k;
}

TEST(FftTest, CosineGivesHalfAmplitudeTimesNAtItsTwoPoints)
{
    const int n = 4096, k0 = 37;
    const float amplitude = 3000.0f;
    Fft fft;
    ASSERT_TRUE(fft.Init(n, true, true));
    std::vector<float> data(2 * n, 0.0f);
    for (int j = 0; j < n; ++j)
        data[2 * j] = amplitude * static_cast<float>(std::cos(2.0 * M_PI * k0 * j / n));
    fft.Transform(data.data());
    // A real cosine splits into two halves, at points 37 and 4096 - 37 = 4059, each of magnitude
    // 3000 * 4096 / 2 = 6144000. The tolerance is relative to that, about 61.
    const double peak = amplitude * n / 2.0;
    for (int k = 0; k < n; ++k) {
        const double magnitude = std::hypot(data[2 * k], data[2 * k + 1]);
        if (k == k0 || k == n - k0)
            ASSERT_NEAR(magnitude, peak, peak * 1e-5) << k;
        else
            ASSERT_LT(magnitude, peak * 1e-5) << k;
    }
}

TEST(FftTest, InverseUndoesForward)
{
    const int n = 4096;
    Fft forward, inverse;
    ASSERT_TRUE(forward.Init(n, true, true));
    ASSERT_TRUE(inverse.Init(n, true, false));
    // The input is kept apart because both transforms work in place. No scaling is needed here, as
    // the inverse has already divided by n.
    const std::vector<float> input = RandomSignal(n, 7);
    std::vector<float> data = input;
    forward.Transform(data.data());
    inverse.Transform(data.data());
    for (int i = 0; i < 2 * n; ++i)
        ASSERT_NEAR(data[i], input[i], 1e-5f) << i;
}

TEST(FftTest, InitTwiceLeavesAWorkingTransformOfTheNewSize)
{
    Fft fft;
    ASSERT_TRUE(fft.Init(4096, true, false));
    // Size and direction both change, so tables left from the first Init would give a wrong
    // result.
    ASSERT_TRUE(fft.Init(64, true, true));
    std::vector<float> data = RandomSignal(64, 3);
    const auto want = ReferenceDft(data, -1);
    fft.Transform(data.data());
    EXPECT_LT(RelativeError(data, want), 1e-5);
}

TEST(FftTest, RefusesWhatItCannotTransform)
{
    Fft fft;
    EXPECT_FALSE(fft.Init(4096, false, true)) << "no real-input mode";
    // Sizes must be powers of two; 3000 and 0 are not.
    EXPECT_FALSE(fft.Init(3000, true, true));
    EXPECT_FALSE(fft.Init(0, true, true));
    std::vector<float> data = {1.0f, 2.0f};
    fft.Transform(data.data());
    EXPECT_EQ(data, (std::vector<float>{1.0f, 2.0f})) << "an unprepared transform leaves the data alone";
}

namespace {

// Samples of a voice-like signal made with integers only, so that the input
// is the same on every machine and library.
std::vector<float> FixedSignal(int n)
{
    std::vector<float> data(2 * n);
    std::uint32_t state = 12345;
    for (float& x : data) {
        // Unsigned overflow wraps by definition, so the sequence is the same everywhere. After the
        // shift the value has 24 bits, which makes the signed remainder non-negative: samples run
        // from 0 to 29999, and a float holds each exactly.
        state = state * 1664525u + 1013904223u;
        x = static_cast<float>(static_cast<std::int32_t>(state >> 8) % 30000);
    }
    return data;
}

// Takes the data by value, so one input can be given to both paths.
std::vector<float> Transformed(std::vector<float> data, bool forward)
{
    Fft fft;
    // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function with a
    // result.
    EXPECT_TRUE(fft.Init(static_cast<int>(data.size() / 2), true, forward));
    // Twice, the second time from where the first left the work area.
    fft.Transform(data.data());
    fft.Transform(data.data());
    return data;
}

std::uint64_t BitsHash(const std::vector<float>& data)
{
    std::uint64_t hash = 1469598103934665603u;
    for (float x : data) {
        std::uint32_t bits;
        // Copying the bytes reads the float's exact bits without breaking the aliasing rules; a
        // change in the last bit of one sample changes what is hashed.
        std::memcpy(&bits, &x, sizeof bits);
        hash = (hash ^ bits) * 1099511628211u;
    }
    return hash;
}

// Restores the path the processor would have chosen.
struct PathChoice {
    // A destructor does this so that the path is restored even when an assertion leaves the test
    // early.
    ~PathChoice() { fftpath::UseWide(true); }
};

} // namespace

TEST(FftTest, TheWidePathGivesTheBitsOfTheBaselinePath)
{
    if (!fftpath::WideAvailable())
        GTEST_SKIP() << "this processor has no 32-byte vectors";
    PathChoice restore;
    for (int n = 1; n <= 16384; n *= 2) {
        for (bool forward : {true, false}) {
            SCOPED_TRACE(testing::Message() << "n = " << n << (forward ? " forward" : " inverse"));
            const std::vector<float> input = RandomSignal(n, static_cast<unsigned>(3 * n + 1));
            // The path is chosen before Transformed builds its Fft, so preparation and transform
            // both run under the same choice.
            fftpath::UseWide(false);
            const std::vector<float> baseline = Transformed(input, forward);
            fftpath::UseWide(true);
            const std::vector<float> wide = Transformed(input, forward);
            // Comparing bytes is stricter than comparing floats: 0.0f and -0.0f are equal as
            // numbers but differ here.
            ASSERT_EQ(std::memcmp(baseline.data(), wide.data(), baseline.size() * sizeof(float)), 0);
        }
    }
}

// The voice analysis's transform gives these bits on every x86-64 and arm64, on
// either path (the sums of the passes are fixed: no fused multiply-add, no
// reordering); the wide path gives the bits of the plain one.
TEST(FftTest, TheAnalysisTransformGivesTheSameBitsEverywhere)
{
    PathChoice restore;
    for (bool wide : {false, true}) {
        fftpath::UseWide(wide);
        // A change to the order of the sums, even one that is as accurate, changes these hashes.
        EXPECT_EQ(BitsHash(Transformed(FixedSignal(4096), true)), 15050277981224491415u) << (wide ? "wide" : "baseline");
        EXPECT_EQ(BitsHash(Transformed(FixedSignal(512), false)), 1727439781036174615u) << (wide ? "wide" : "baseline");
    }
}
