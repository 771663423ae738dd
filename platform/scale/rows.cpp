/*
 * Does both filter passes one channel at a time in 32-bit integers. Without SSE2 every pixel goes
 * through these loops; with it the vector passes leave them only the last zero to three pixels of
 * a run.
 */
#include "platform/scale/rows.h"

namespace platform::scale {
namespace {

// Half the final divisor: 1 << 20 against a shift by 21, so the second pass rounds to nearest.
constexpr std::int32_t kRounding = 1 << (kWeightBits + kMixedShift - 1);

std::int32_t Channel(std::uint32_t pixel, int channel)
{
    return static_cast<std::int32_t>((pixel >> (8 * channel)) & 0xffu);
}

} // namespace

// The shift keeps a channel inside a signed 16-bit value: 255 at full weight gives 255 * 16384 >>
// 7 = 32640.
void MixRowsScalar(const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t weights, int count,
                   std::int16_t* mixed)
{
    const std::int32_t wUpper = static_cast<std::int32_t>(weights & 0xffffu);
    const std::int32_t wLower = static_cast<std::int32_t>(weights >> 16);
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c)
            mixed[4 * i + c] = static_cast<std::int16_t>(
                (Channel(upper[i], c) * wUpper + Channel(lower[i], c) * wLower) >> kMixedShift);
}

void MixColumnsScalar(const std::int16_t* mixed, int mixedFirst, const Tap* taps, int count, std::uint32_t* out)
{
    for (int i = 0; i < count; ++i) {
        const std::int16_t* left = mixed + 4 * (taps[i].first - mixedFirst);
        const std::int32_t wLeft = static_cast<std::int32_t>(taps[i].weights & 0xffffu);
        const std::int32_t wRight = static_cast<std::int32_t>(taps[i].weights >> 16);
        std::uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c) {
            // No clamp is needed: with weights summing to 16384 the largest sum is 32640 * 16384 +
            // kRounding, which fits 32 bits and shifts down to 255.
            const std::int32_t sum = left[c] * wLeft + left[c + 4] * wRight + kRounding;
            pixel |= static_cast<std::uint32_t>(sum >> (kWeightBits + kMixedShift)) << (8 * c);
        }
        out[i] = pixel;
    }
}

#if !defined(__SSE2__)
void MixRows(const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t weights, int count,
             std::int16_t* mixed)
{
    MixRowsScalar(upper, lower, weights, count, mixed);
}

void MixColumns(const std::int16_t* mixed, int mixedFirst, const Tap* taps, int count, std::uint32_t* out)
{
    MixColumnsScalar(mixed, mixedFirst, taps, count, out);
}
#endif

} // namespace platform::scale
