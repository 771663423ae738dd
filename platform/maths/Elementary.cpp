#include "platform/maths/Elementary.h"

#include <cmath>
#include <limits>

namespace platform::maths {

namespace {

constexpr double kPi = 3.14159265358979323846264338327950288;
constexpr double kHalfPi = 1.57079632679489661923132169163975144;
constexpr double kTwoOverPi = 0.636619772367581343075535053490057448;
// pi/2 in two parts, the first with its low bits clear, so that k times it
// is exact for every whole k below 2^20.
constexpr double kHalfPiHigh = 1.57079632673412561417e+00;
constexpr double kHalfPiLow = 6.07710050650619224932e-11;

// Coefficients of a power series, highest power last, summed by Horner's
// rule in the variable's square from the smallest term up.
template <int kTerms>
struct Series {
    double c[kTerms];

    double Sum(double square) const
    {
        double sum = 0.0;
        for (int n = kTerms - 1; n >= 0; --n)
            sum = sum * square + c[n];
        return sum;
    }
};

// asin t = sum of (2n)! / (4^n (n!)^2 (2n + 1)) t^(2n + 1); for |t| <= 1/2
// term n is below 4^-n of the first, and 28 terms leave less than 1e-17.
constexpr Series<28> MakeAsinSeries()
{
    Series<28> s{};
    double central = 1.0; // (2n)! / (4^n (n!)^2)
    for (int n = 0; n < 28; ++n) {
        if (n > 0)
            central = central * (2 * n - 1) / (2 * n);
        s.c[n] = central / (2 * n + 1);
    }
    return s;
}

// sin r = sum of (-1)^n r^(2n + 1) / (2n + 1)! and cos r = sum of
// (-1)^n r^2n / (2n)!; for |r| <= pi/4, 12 terms leave less than 1e-20.
constexpr Series<12> MakeTaylorSeries(int firstPower)
{
    Series<12> s{};
    double term = 1.0;
    for (int power = 1; power <= firstPower; ++power)
        term /= power;
    for (int n = 0; n < 12; ++n) {
        s.c[n] = term;
        int next = firstPower + 2 * n;
        term = -term / ((next + 1) * (next + 2));
    }
    return s;
}

constexpr Series<28> kAsin = MakeAsinSeries();
constexpr Series<12> kSine = MakeTaylorSeries(1);
constexpr Series<12> kCosine = MakeTaylorSeries(0);

// asin t for |t| <= 1/2.
double AsinNearZero(double t)
{
    return t * kAsin.Sum(t * t);
}

} // namespace

float Acos(float x)
{
    const double d = x;
    if (!(d >= -1.0 && d <= 1.0))
        return std::numeric_limits<float>::quiet_NaN();
    // Beyond 1/2 either way, acos d = 2 asin(sqrt((1 - |d|) / 2)) measured
    // from 0 or from pi, where the series converges as fast as near zero;
    // 1 - |d| is exact there.
    if (d > 0.5)
        return static_cast<float>(2.0 * AsinNearZero(std::sqrt((1.0 - d) * 0.5)));
    if (d < -0.5)
        return static_cast<float>(kPi - 2.0 * AsinNearZero(std::sqrt((1.0 + d) * 0.5)));
    return static_cast<float>(kHalfPi - AsinNearZero(d));
}

float Tan(float x)
{
    const double d = x;
    if (!std::isfinite(d))
        return std::numeric_limits<float>::quiet_NaN();
    // d = k pi/2 + r with |r| <= pi/4; tan is sin r / cos r for even k and
    // -cos r / sin r for odd k.
    const double k = std::floor(d * kTwoOverPi + 0.5);
    const double r = (d - k * kHalfPiHigh) - k * kHalfPiLow;
    const double square = r * r;
    const double sine = r * kSine.Sum(square);
    const double cosine = kCosine.Sum(square);
    const bool odd = std::fmod(k, 2.0) != 0.0;
    return static_cast<float>(odd ? -cosine / sine : sine / cosine);
}

} // namespace platform::maths
