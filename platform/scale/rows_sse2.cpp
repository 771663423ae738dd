// The bilinear passes four pixels at a time. Each channel's sum is the
// scalar kernel's, formed by the same integer products (pmaddwd adds the
// two products of a channel exactly), so every pixel gets the same bits.
#include "platform/scale/rows.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace platform::scale {

void MixRows(const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t weights, int count,
             std::int16_t* mixed)
{
    const __m128i w = _mm_set1_epi32(static_cast<int>(weights));
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
        // Each channel of upper beside the same channel of lower, as 16-bit pairs.
        const __m128i low = _mm_unpacklo_epi8(a, b);
        const __m128i high = _mm_unpackhi_epi8(a, b);
        const __m128i p0 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(low, zero), w), kMixedShift);
        const __m128i p1 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(low, zero), w), kMixedShift);
        const __m128i p2 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(high, zero), w), kMixedShift);
        const __m128i p3 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(high, zero), w), kMixedShift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + 4 * i), _mm_packs_epi32(p0, p1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + 4 * i + 8), _mm_packs_epi32(p2, p3));
    }
    MixRowsScalar(upper + i, lower + i, weights, count - i, mixed + 4 * i);
}

namespace {

// One destination pixel's four channel sums, rounded and shifted down to 0..255.
inline __m128i MixPixel(const std::int16_t* mixed, int mixedFirst, const Tap& tap)
{
    const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + 4 * (tap.first - mixedFirst)));
    // left.c0 right.c0 left.c1 right.c1 ...
    const __m128i channels = _mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8));
    const __m128i sums = _mm_madd_epi16(channels, _mm_set1_epi32(static_cast<int>(tap.weights)));
    const __m128i rounding = _mm_set1_epi32(1 << (kWeightBits + kMixedShift - 1));
    return _mm_srai_epi32(_mm_add_epi32(sums, rounding), kWeightBits + kMixedShift);
}

} // namespace

void MixColumns(const std::int16_t* mixed, int mixedFirst, const Tap* taps, int count, std::uint32_t* out)
{
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i p01 =
            _mm_packs_epi32(MixPixel(mixed, mixedFirst, taps[i]), MixPixel(mixed, mixedFirst, taps[i + 1]));
        const __m128i p23 =
            _mm_packs_epi32(MixPixel(mixed, mixedFirst, taps[i + 2]), MixPixel(mixed, mixedFirst, taps[i + 3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(p01, p23));
    }
    MixColumnsScalar(mixed, mixedFirst, taps + i, count - i, out + i);
}

} // namespace platform::scale

#endif
