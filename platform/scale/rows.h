// The two passes of the bilinear filter over one destination row: first the
// two source rows it lies between are mixed, then each destination pixel
// mixes the two mixed pixels it lies between. Channels are mixed one by one,
// in integers: the weights are 14-bit fractions, the mixed row keeps 7
// fraction bits, so the result is within a hundredth of a level of the exact
// filter before it is rounded. The scalar kernels and the SSE2 ones give the
// same bits for every pixel.
#pragma once

#include <cstdint>

namespace platform::scale {

constexpr int kWeightBits = 14;
constexpr std::uint32_t kWeightOne = 1u << kWeightBits;
// The mixed row's fraction bits: what the first pass keeps of its sums.
constexpr int kMixedShift = 7;

// Two weights that sum to kWeightOne: the first sample's in the low 16
// bits, the second's in the high 16.
constexpr std::uint32_t PackWeights(std::uint32_t second)
{
    return (kWeightOne - second) | (second << 16);
}

// Where one destination pixel samples: source pixel `first` and the one
// after it, with the weights packed as PackWeights packs them.
struct Tap {
    std::int32_t first;
    std::uint32_t weights;
};

// mixed[4 * i + c] = channel c of upper[i] and lower[i] mixed by `weights`,
// with kMixedShift fraction bits, for i in [0, count).
void MixRows(const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t weights, int count,
             std::int16_t* mixed);
// out[i] = the mixed pixels taps[i].first and the one after it, mixed by
// taps[i].weights and rounded, for i in [0, count); `mixed` starts at source
// pixel `mixedFirst` and holds the one after every tap's first.
void MixColumns(const std::int16_t* mixed, int mixedFirst, const Tap* taps, int count, std::uint32_t* out);

// The same, a channel at a time: what the vector kernels are held to.
void MixRowsScalar(const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t weights, int count,
                   std::int16_t* mixed);
void MixColumnsScalar(const std::int16_t* mixed, int mixedFirst, const Tap* taps, int count, std::uint32_t* out);

} // namespace platform::scale
