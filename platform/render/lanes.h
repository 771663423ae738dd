// Four 32-bit lanes in one register, also seen as eight 16-bit or sixteen
// 8-bit ones, on GCC's vector extensions: their operators become each
// processor's own instructions (SSE2 on x86-64, NEON on arm64), and the
// vector code of the pipeline is written once on them. The few steps that
// have no operator are written here generically and, where the generic form
// would compile to a long sequence, with the processor's instruction beside
// it; both give the same bits, lane for lane, and the generic forms are
// always built, so that a test can hold the others to them.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/render/Pipeline.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define QUORIN_LANES_SSE2 1
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#define QUORIN_LANES_NEON 1
#endif

namespace platform::render::lanes {

// Viewing lanes as narrower ones puts a 32-bit lane's low half first.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the lanes are laid out for little-endian processors");

using F32x4 = float __attribute__((vector_size(16)));
using I32x4 = std::int32_t __attribute__((vector_size(16)));
using U32x4 = std::uint32_t __attribute__((vector_size(16)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));
using I16x8 = std::int16_t __attribute__((vector_size(16)));
using U8x16 = std::uint8_t __attribute__((vector_size(16)));
using U16x4 = std::uint16_t __attribute__((vector_size(8)));

// Whether the processor has vector registers for the lanes. Without them the
// compiler spells every lane out, and one pixel at a time is faster.
#if defined(__SSE2__) || (defined(__ARM_NEON) && defined(__aarch64__))
constexpr bool kInRegisters = true;
#else
constexpr bool kInRegisters = false;
#endif

// The same 16 bytes as another lane type.
template <typename To, typename From>
QUORIN_HOT To As(From v)
{
    return __builtin_bit_cast(To, v);
}

QUORIN_HOT F32x4 Splat(float v)
{
    return F32x4{v, v, v, v};
}
QUORIN_HOT I32x4 Splat(std::int32_t v)
{
    return I32x4{v, v, v, v};
}
QUORIN_HOT U16x8 Splat16(std::uint16_t v)
{
    return U16x8{v, v, v, v, v, v, v, v};
}

template <typename V, typename T>
QUORIN_HOT V Load(const T* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T, typename V>
QUORIN_HOT void Store(T* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

// Lanes of `yes` where `mask` is all ones, of `no` where it is zero.
QUORIN_HOT I32x4 Select(I32x4 mask, I32x4 yes, I32x4 no)
{
    return (mask & yes) | (~mask & no);
}
QUORIN_HOT F32x4 Select(I32x4 mask, F32x4 yes, F32x4 no)
{
    return As<F32x4>(Select(mask, As<I32x4>(yes), As<I32x4>(no)));
}

// Conversions toward zero and back, as the scalar casts convert.
QUORIN_HOT I32x4 Truncate(F32x4 v)
{
    return __builtin_convertvector(v, I32x4);
}
QUORIN_HOT F32x4 ToFloat(I32x4 v)
{
    return __builtin_convertvector(v, F32x4);
}

// Bytes 0..7 (or 8..15) widened to 16-bit lanes.
QUORIN_HOT U16x8 WidenLow(U8x16 v)
{
    return As<U16x8>(__builtin_shufflevector(v, U8x16{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
}

QUORIN_HOT U16x8 WidenHigh(U8x16 v)
{
    return As<U16x8>(__builtin_shufflevector(v, U8x16{}, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
}

// Four 16-bit values from memory in 32-bit lanes.
QUORIN_HOT I32x4 Load16x4(const std::uint16_t* p)
{
    return __builtin_convertvector(Load<U16x4>(p), I32x4);
}

// The steps with a processor instruction of their own, generically: the
// definition of what that instruction must give.
namespace generic {

// a < b ? a : b and a > b ? a : b lane by lane: b wherever either is NaN.
QUORIN_HOT F32x4 Min(F32x4 a, F32x4 b)
{
    return Select(a < b, a, b);
}
QUORIN_HOT F32x4 Max(F32x4 a, F32x4 b)
{
    return Select(a > b, a, b);
}

// Bit i set where lane i's sign bit is: a compare's mask as a number.
QUORIN_HOT int LaneBits(I32x4 mask)
{
    int bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= (mask[i] < 0 ? 1 : 0) << i;
    return bits;
}

// Bit i set where 16-bit lane i's sign bit is.
QUORIN_HOT int LaneBits(I16x8 mask)
{
    int bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= (mask[i] < 0 ? 1 : 0) << i;
    return bits;
}

// Eight 32-bit lanes, each within the range of 16 bits, as 16-bit lanes: `low`'s first.
QUORIN_HOT I16x8 Narrow(I32x4 low, I32x4 high)
{
    return __builtin_shufflevector(As<I16x8>(low), As<I16x8>(high), 0, 2, 4, 6, 8, 10, 12, 14);
}

// Sixteen 16-bit lanes, each below 256, as bytes: `low`'s first.
QUORIN_HOT U8x16 Narrow(U16x8 low, U16x8 high)
{
    return __builtin_shufflevector(As<U8x16>(low), As<U8x16>(high), 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26,
                                   28, 30);
}

// a + b in every byte, stopping at 255.
QUORIN_HOT U8x16 AddSaturated(U8x16 a, U8x16 b)
{
    U8x16 sum = a + b;
    return sum | As<U8x16>(sum < a);
}

// Four 32-bit lanes, each below 65536, to memory as 16-bit values.
QUORIN_HOT void Store16x4(std::uint16_t* p, I32x4 v)
{
    Store(p, __builtin_convertvector(v, U16x4));
}

} // namespace generic

// The same steps, through the processor's instructions where it has them.
QUORIN_HOT F32x4 Min(F32x4 a, F32x4 b)
{
#if defined(QUORIN_LANES_SSE2)
    return _mm_min_ps(a, b);
#else
    return generic::Min(a, b);
#endif
}

QUORIN_HOT F32x4 Max(F32x4 a, F32x4 b)
{
#if defined(QUORIN_LANES_SSE2)
    return _mm_max_ps(a, b);
#else
    return generic::Max(a, b);
#endif
}

QUORIN_HOT int LaneBits(I32x4 mask)
{
#if defined(QUORIN_LANES_SSE2)
    return _mm_movemask_ps(As<__m128>(mask));
#elif defined(QUORIN_LANES_NEON)
    const uint32x4_t signs = vshrq_n_u32(As<uint32x4_t>(mask), 31);
    return static_cast<int>(vaddvq_u32(vshlq_u32(signs, As<int32x4_t>(I32x4{0, 1, 2, 3}))));
#else
    return generic::LaneBits(mask);
#endif
}

QUORIN_HOT int LaneBits(I16x8 mask)
{
#if defined(QUORIN_LANES_SSE2)
    // The saturating pack keeps each lane's sign in a byte.
    return _mm_movemask_epi8(_mm_packs_epi16(As<__m128i>(mask), _mm_setzero_si128()));
#else
    return generic::LaneBits(mask);
#endif
}

QUORIN_HOT I16x8 Narrow(I32x4 low, I32x4 high)
{
#if defined(QUORIN_LANES_SSE2)
    // Saturating, which changes no value within range.
    return As<I16x8>(_mm_packs_epi32(As<__m128i>(low), As<__m128i>(high)));
#elif defined(QUORIN_LANES_NEON)
    return As<I16x8>(vuzp1q_s16(As<int16x8_t>(low), As<int16x8_t>(high)));
#else
    return generic::Narrow(low, high);
#endif
}

QUORIN_HOT U8x16 Narrow(U16x8 low, U16x8 high)
{
#if defined(QUORIN_LANES_SSE2)
    return As<U8x16>(_mm_packus_epi16(As<__m128i>(low), As<__m128i>(high)));
#elif defined(QUORIN_LANES_NEON)
    return As<U8x16>(vuzp1q_u8(As<uint8x16_t>(low), As<uint8x16_t>(high)));
#else
    return generic::Narrow(low, high);
#endif
}

QUORIN_HOT U8x16 AddSaturated(U8x16 a, U8x16 b)
{
#if defined(QUORIN_LANES_SSE2)
    return As<U8x16>(_mm_adds_epu8(As<__m128i>(a), As<__m128i>(b)));
#elif defined(QUORIN_LANES_NEON)
    return As<U8x16>(vqaddq_u8(As<uint8x16_t>(a), As<uint8x16_t>(b)));
#else
    return generic::AddSaturated(a, b);
#endif
}

QUORIN_HOT void Store16x4(std::uint16_t* p, I32x4 v)
{
#if defined(QUORIN_LANES_SSE2)
    // Sign-extending the low halves first makes the saturating pack exact.
    __m128i low = _mm_srai_epi32(_mm_slli_epi32(As<__m128i>(v), 16), 16);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(low, low));
#else
    generic::Store16x4(p, v);
#endif
}

} // namespace platform::render::lanes
