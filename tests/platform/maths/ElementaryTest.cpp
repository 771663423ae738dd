// The elementary functions give pinned bits, the nearest float to the true
// value, on a table of inputs: those near 1 and -1, where acos is steepest,
// and those where the C libraries of x86-64 and arm64 part. A sweep holds
// them to the C library's double-precision functions, rounded once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/maths/Elementary.h"

namespace {

using platform::maths::Acos;
using platform::maths::Tan;

std::uint32_t Bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float FromBits(std::uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

struct Pinned {
    float x;
    std::uint32_t bits;
};

// The results are the correctly rounded values, worked out apart from the code under test.
constexpr Pinned kAcos[] = {
    {1.0f, 0x00000000u},           {0.99999994f, 0x39B504F3u},   {0.999999881f, 0x3A000000u},
    {0.999999821f, 0x3A1CC471u},   {0.999998987f, 0x3ABA9729u},  {0.999940395f, 0x3C32E2E6u},
    {0.999899983f, 0x3C67B9D5u},   {0.5f, 0x3F860A92u},          {0.50000006f, 0x3F860A91u},
    {0.49999997f, 0x3F860A92u},    {0.0f, 0x3FC90FDBu},          {-0.0f, 0x3FC90FDBu},
    {-0.5f, 0x40060A92u},          {-0.999899983f, 0x40482821u}, {-0.99999994f, 0x40490A32u},
    {-1.0f, 0x40490FDBu},          {0.053165406f, 0x3FC240E9u},  {-0.0455718525f, 0x3FCEE5ABu},
    {-0.0523275509f, 0x3FCFC34Fu}, {1.0e-30f, 0x3FC90FDBu},
};

// The camera's half field of view first.
constexpr Pinned kTan[] = {
    {0.392699093f, 0x3ED413CDu},  {0.0250077378f, 0x3CCCE7F7u}, {-0.0250077378f, 0xBCCCE7F7u},
    {0.0300328955f, 0x3CF61A7Du}, {0.785398185f, 0x3F800000u},  {-0.785398185f, 0xBF800000u},
    {1.0f, 0x3FC75923u},          {1.5f, 0x41619F6Bu},          {1.57079625f, 0x4B4A1BDAu},
    {-1.57079625f, 0xCB4A1BDAu},  {3.0f, 0xBE11F7B9u},          {100.0f, 0xBF1653A7u},
    {-1234.5f, 0x3E167BF8u},      {0.0f, 0x00000000u},          {9.99999968e-21f, 0x1E3CE508u},
};

TEST(ElementaryTest, ResultsHaveThePinnedBits)
{
    for (const Pinned& p : kAcos)
        EXPECT_EQ(Bits(Acos(p.x)), p.bits) << "acos(" << p.x << ")";
    for (const Pinned& p : kTan)
        EXPECT_EQ(Bits(Tan(p.x)), p.bits) << "tan(" << p.x << ")";
}

TEST(ElementaryTest, OutsideTheirDomainTheyAreNaN)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    for (float x : {std::nextafter(1.0f, 2.0f), std::nextafter(-1.0f, -2.0f), 2.0f, kInf, -kInf, kNaN})
        EXPECT_TRUE(std::isnan(Acos(x))) << x;
    for (float x : {kInf, -kInf, kNaN})
        EXPECT_TRUE(std::isnan(Tan(x))) << x;
}

// `result` is a nearest float to `reference` (the double function's
// value), but for a true value so close to halfway between two floats that
// the double's own last bit decides.
void ExpectNearestFloat(float result, double reference, float x, const char* name)
{
    const double error = std::fabs(static_cast<double>(result) - reference);
    // The gap to the next float on the reference's side.
    const float toward =
        reference > result ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    const double halfway = 0.5 * std::fabs(static_cast<double>(std::nextafter(result, toward)) - result);
    ASSERT_LE(error, halfway + 4.0 * std::numeric_limits<double>::epsilon() * std::fabs(reference))
        << name << "(" << x << ") = " << result << ", not " << reference;
}

TEST(ElementaryTest, TheyRoundTheTrueValueToTheNearestFloat)
{
    // Every 1021st float from -1 to 1 and from -pi/2 to pi/2, and every float just below 1.
    for (std::uint32_t b = 0; b <= Bits(1.0f); b += 1021) {
        for (float x : {FromBits(b), -FromBits(b)})
            ExpectNearestFloat(Acos(x), std::acos(static_cast<double>(x)), x, "acos");
    }
    for (std::uint32_t b = Bits(1.0f) - 100000; b <= Bits(1.0f); ++b)
        ExpectNearestFloat(Acos(FromBits(b)), std::acos(static_cast<double>(FromBits(b))), FromBits(b), "acos");
    for (std::uint32_t b = 0; b < Bits(1.5707963f); b += 1021) {
        for (float x : {FromBits(b), -FromBits(b)})
            ExpectNearestFloat(Tan(x), std::tan(static_cast<double>(x)), x, "tan");
    }
}

} // namespace
