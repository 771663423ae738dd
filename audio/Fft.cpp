// Iterative decimation in time: each pass merges 8 (or 4) transforms of
// size h into one of size 8h (or 4h), three (or two) radix-2 stages at once.
// The first pass reads the input in bit-reversed order into a work area, the
// others run in place there and the last writes the result back. The passes
// work on two neighbouring butterflies at a time through the compiler's
// generic vectors, which every target lowers to its own SIMD without
// host-specific flags; where the processor has 32-byte vectors (AVX on
// x86-64, asked at run time) or registers enough to hold them in pairs
// (NEON on arm64), the passes after the first take four at a time. Both paths do
// the same operations on every element in the same order, with no fused
// multiply-add, so they give the same bits. The inverse runs the forward
// passes on the conjugate.
#include "audio/Fft.h"

#include <cmath>
#include <cstring>
#include <new>

// The helpers that take 32-byte vectors are always inlined into the
// functions of the wide path; the calling convention they would have out of
// line, which the compiler warns about, never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

// The wide path's functions: built for AVX on x86-64, whose baseline has
// only 16-byte vectors; elsewhere for the baseline, which holds a 32-byte
// vector in two registers.
#if defined(__x86_64__) || defined(__i386__)
#define FFT_WIDE_TARGET __attribute__((target("avx")))
#else
#define FFT_WIDE_TARGET
#endif

namespace {

using Vec = float __attribute__((vector_size(16)));
using WideVec = float __attribute__((vector_size(32)));

// Floats of twiddle table per factor for a pair of butterflies: the real
// parts duplicated, then the imaginary parts arranged by sign. Passes of
// four butterflies or more keep the factors of four neighbours together
// (four real parts duplicated, then their imaginary parts), which both
// vector widths read.
constexpr int kFloatsPerFactor = 8;
constexpr int kMaxPasses = 16;

int Log2(int n)
{
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}

bool IsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

int BitReverseEntries(int n)
{
    return 2 + static_cast<int>(std::floor(std::sqrt(static_cast<double>(n))));
}

// The first pass: a radix-8 one for powers of eight from 64 on, else a
// radix-2 one for odd powers of two and a radix-4 one for even ones.
int FirstPassBits(int bits)
{
    if (bits >= 6 && bits % 3 == 0)
        return 3;
    return bits % 2 == 1 ? 1 : 2;
}

// The passes after the first: each merges `radix` transforms of size h.
// Radix-8 passes do most of the work; after a radix-2 or radix-4 first pass
// the bits left are even, and one or two radix-4 passes make up what a
// whole number of radix-8 passes cannot.
struct Pass {
    int radix;
    int h;
};

int PlanPasses(int bits, Pass* passes)
{
    if (bits < 2)
        return 0;
    int h = 1 << FirstPassBits(bits);
    const int rest = bits - FirstPassBits(bits);
    const int radix4Passes = rest % 3 == 0 ? 0 : (rest % 3 == 2 ? 1 : 2);
    int count = 0;
    for (int i = 0; i < radix4Passes; ++i, h *= 4)
        passes[count++] = Pass{4, h};
    for (int done = 2 * radix4Passes; done < rest; done += 3, h *= 8)
        passes[count++] = Pass{8, h};
    return count;
}

int TableFloats(const Pass& pass)
{
    return (pass.h / 2) * (pass.radix - 1) * kFloatsPerFactor;
}

int TwiddleFloats(int n)
{
    Pass passes[kMaxPasses];
    const int count = PlanPasses(Log2(n), passes);
    int floats = 0;
    for (int i = 0; i < count; ++i)
        floats += TableFloats(passes[i]);
    return floats;
}

#define FFT_INLINE inline __attribute__((always_inline))

template <typename V>
FFT_INLINE V Load(const float* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
FFT_INLINE void Store(float* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

FFT_INLINE Vec SwapParts(Vec v)
{
    return __builtin_shufflevector(v, v, 1, 0, 3, 2);
}

FFT_INLINE WideVec SwapParts(WideVec v)
{
    return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
}

// A vector of `value` in every lane, and of (value, -value) in pairs.
template <typename V>
FFT_INLINE V Same(float value)
{
    return V{} + value;
}

template <typename V>
FFT_INLINE V Alternating(float value)
{
    V v = Same<V>(value);
    for (unsigned i = 1; i < sizeof(V) / sizeof(float); i += 2)
        v[i] = -value;
    return v;
}

// Complex products of the points in x by factors held as (re, re) per
// point at `re` and (-im, im) per point at `im`.
template <typename V>
FFT_INLINE V Multiply(V x, const float* re, const float* im)
{
    return x * Load<V>(re) + SwapParts(x) * Load<V>(im);
}

// Multiplies complex points by -i: (re, im) becomes (im, -re).
template <typename V>
FFT_INLINE V TimesMinusI(V v)
{
    return SwapParts(v) * Alternating<V>(1.0f);
}

// Multiplies by e^(-i pi/4) and by e^(-3i pi/4).
template <typename V>
FFT_INLINE V TimesW8(V v)
{
    const float s = static_cast<float>(M_SQRT1_2);
    return v * Same<V>(s) + SwapParts(v) * Alternating<V>(s);
}

template <typename V>
FFT_INLINE V TimesW8Cubed(V v)
{
    const float s = static_cast<float>(M_SQRT1_2);
    return v * Same<V>(-s) + SwapParts(v) * Alternating<V>(s);
}

// Butterflies whose factors are kept together: four from a span of four on.
int FactorGroup(int h)
{
    return h >= 4 ? 4 : 2;
}

// The factors W^(k j) for the `group` butterflies from j, W^k being `step`.
void StoreFactors(float* out, int group, double step, int j)
{
    for (int m = 0; m < group; ++m) {
        const double angle = step * (j + m);
        const float re = static_cast<float>(std::cos(angle));
        const float im = static_cast<float>(std::sin(angle));
        out[2 * m] = re;
        out[2 * m + 1] = re;
        out[2 * group + 2 * m] = -im;
        out[2 * group + 2 * m + 1] = im;
    }
}

// Butterfly j times factor k (k = 1 .. radix - 1) of its group's entry,
// `factors` pointing at the group and `within` the floats from the group's
// first butterfly to j's.
template <typename V>
FFT_INLINE V Twiddled(V x, const float* factors, int group, int k, int within)
{
    const float* factor = factors + (k - 1) * 4 * group;
    return Multiply(x, factor + within, factor + 2 * group + within);
}

// An index of `bits` bits splits into a high half, for odd sizes a middle
// bit, and a low half; its reversal swaps the halves, each reversed by the
// table of half-width reversals.
struct BitReversal {
    const std::int32_t* table;
    int halfBits;
    int middleBits;

    int operator()(int index) const
    {
        const int low = index & ((1 << halfBits) - 1);
        const int middle = (index >> halfBits) & middleBits;
        const int high = index >> (halfBits + middleBits);
        return (table[low] << (halfBits + middleBits)) | (middle << halfBits) | table[high];
    }
};

// The first pass reads the input in bit-reversed order, so that no
// separate permutation sweeps the data: output block k (k = reverse(r))
// holds the points reverse(k), reverse(k) + n/2, ... of the input.
void Radix2GatherPass(const float* in, float* out, int n, const BitReversal& reverse)
{
    for (int r = 0; r < n / 2; ++r) {
        const float* a = in + 2 * r;
        const float* b = in + 2 * (r + n / 2);
        float* p = out + 2 * reverse(r);
        p[0] = a[0] + b[0];
        p[1] = a[1] + b[1];
        p[2] = a[0] - b[0];
        p[3] = a[1] - b[1];
    }
}

// The four-point transform of points in the order 0, 2, 1, 3, for the one
// size too small to take two blocks at a time.
void FourPointTransform(const float* in, float* out)
{
    const float pr = in[0] + in[4], pi = in[1] + in[5];
    const float qr = in[0] - in[4], qi = in[1] - in[5];
    const float rr = in[2] + in[6], ri = in[3] + in[7];
    const float sr = in[2] - in[6], si = in[3] - in[7];
    const float result[8] = {pr + rr, pi + ri, qr + si, qi - sr, pr - rr, pi - ri, qr - si, qi + sr};
    std::memcpy(out, result, sizeof result);
}

// The first radix-4 pass of an even size, where every twiddle factor is 1,
// two blocks at a time: blocks reverse(r) and reverse(r) + n/2 for even r.
void UnitRadix4GatherPass(const float* in, float* out, int n, const BitReversal& reverse)
{
    const int quarter = n / 4;
    for (int r = 0; r < quarter; r += 2) {
        const Vec a = Load<Vec>(in + 2 * r);
        const Vec b = Load<Vec>(in + 2 * (r + 2 * quarter));
        const Vec c = Load<Vec>(in + 2 * (r + quarter));
        const Vec d = Load<Vec>(in + 2 * (r + 3 * quarter));
        const Vec t0 = a + b, t1 = a - b, t2 = c + d, t3 = TimesMinusI(c - d);
        const Vec o0 = t0 + t2, o1 = t1 + t3, o2 = t0 - t2, o3 = t1 - t3;
        float* first = out + 2 * reverse(r);
        float* second = first + n;
        Store(first, __builtin_shufflevector(o0, o1, 0, 1, 4, 5));
        Store(first + 4, __builtin_shufflevector(o2, o3, 0, 1, 4, 5));
        Store(second, __builtin_shufflevector(o0, o1, 2, 3, 6, 7));
        Store(second + 4, __builtin_shufflevector(o2, o3, 2, 3, 6, 7));
    }
}

// One radix-4 pass with quarter span h >= 2, as many butterflies at a time
// as V holds points: a, b, c, d are the points j, j + h, j + 2h, j + 3h of
// each block of 4h. `in` may be `out`.
template <typename V>
FFT_INLINE void Radix4Pass(const float* in, float* out, int n, int h, const float* table)
{
    constexpr int points = sizeof(V) / (2 * sizeof(float));
    const int stride = 2 * h;
    const int group = FactorGroup(h);
    for (int block = 0; block < n; block += 4 * h) {
        const float* w = table;
        for (int j = 0; j < h; j += points) {
            const int within = 2 * (j & (group - 1));
            const int at = 2 * (block + j);
            const V a = Load<V>(in + at);
            const V b = Twiddled(Load<V>(in + at + stride), w, group, 2, within);
            const V c = Twiddled(Load<V>(in + at + 2 * stride), w, group, 1, within);
            const V d = Twiddled(Load<V>(in + at + 3 * stride), w, group, 3, within);
            const V t0 = a + b, t1 = a - b, t2 = c + d, t3 = TimesMinusI(c - d);
            Store(out + at, t0 + t2);
            Store(out + at + stride, t1 + t3);
            Store(out + at + 2 * stride, t0 - t2);
            Store(out + at + 3 * stride, t1 - t3);
            if (within + 2 * points == 2 * group)
                w += 3 * 4 * group;
        }
    }
}

// The eight-point transform of inputs held in bit-reversed order (y[m] is
// input reverse(m)), as two four-point ones (even and odd inputs) and a
// last radix-2 step; the result replaces y in natural order. Written out
// in full so that everything stays in registers.
template <typename V>
struct Eight {
    V y0, y1, y2, y3, y4, y5, y6, y7;
};

template <typename V>
FFT_INLINE Eight<V> EightPoint(const Eight<V>& in)
{
    const V ep = in.y0 + in.y1, eq = in.y0 - in.y1, er = in.y2 + in.y3, et = TimesMinusI(in.y2 - in.y3);
    const V op = in.y4 + in.y5, oq = in.y4 - in.y5, orr = in.y6 + in.y7, ot = TimesMinusI(in.y6 - in.y7);
    const V e0 = ep + er, e1 = eq + et, e2 = ep - er, e3 = eq - et;
    const V o0 = op + orr, o1 = TimesW8(oq + ot), o2 = TimesMinusI(op - orr), o3 = TimesW8Cubed(oq - ot);
    return Eight<V>{e0 + o0, e1 + o1, e2 + o2, e3 + o3, e0 - o0, e1 - o1, e2 - o2, e3 - o3};
}

// Blocks reverse(r) and reverse(r) + n/2 of two neighbouring columns' eight
// points, taken apart into each block's eight.
FFT_INLINE void StoreBlocks(float* first, int n, const Eight<Vec>& z)
{
    float* second = first + n;
    Store(first, __builtin_shufflevector(z.y0, z.y1, 0, 1, 4, 5));
    Store(first + 4, __builtin_shufflevector(z.y2, z.y3, 0, 1, 4, 5));
    Store(first + 8, __builtin_shufflevector(z.y4, z.y5, 0, 1, 4, 5));
    Store(first + 12, __builtin_shufflevector(z.y6, z.y7, 0, 1, 4, 5));
    Store(second, __builtin_shufflevector(z.y0, z.y1, 2, 3, 6, 7));
    Store(second + 4, __builtin_shufflevector(z.y2, z.y3, 2, 3, 6, 7));
    Store(second + 8, __builtin_shufflevector(z.y4, z.y5, 2, 3, 6, 7));
    Store(second + 12, __builtin_shufflevector(z.y6, z.y7, 2, 3, 6, 7));
}

// Four columns: the second pair's blocks lie n/4 points after the first's.
FFT_INLINE void StoreBlocks(float* first, int n, const Eight<WideVec>& z)
{
    const auto low = [](WideVec v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); };
    const auto high = [](WideVec v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); };
    StoreBlocks(first, n,
                Eight<Vec>{low(z.y0), low(z.y1), low(z.y2), low(z.y3), low(z.y4), low(z.y5), low(z.y6), low(z.y7)});
    StoreBlocks(first + n / 2, n,
                Eight<Vec>{high(z.y0), high(z.y1), high(z.y2), high(z.y3), high(z.y4), high(z.y5), high(z.y6),
                           high(z.y7)});
}

// The first pass of a size that is a power of eight, where every twiddle
// factor is 1, as many columns at a time as V holds points, like the
// four-point one below: block m of the eight reads input reverse(m) of the
// stride.
template <typename V>
FFT_INLINE void UnitRadix8GatherPass(const float* in, float* out, int n, const BitReversal& reverse)
{
    constexpr int points = sizeof(V) / (2 * sizeof(float));
    const int e = 2 * (n / 8);
    for (int r = 0; r < n / 8; r += points) {
        const float* p = in + 2 * r;
        const Eight<V> z = EightPoint(Eight<V>{Load<V>(p), Load<V>(p + 4 * e), Load<V>(p + 2 * e), Load<V>(p + 6 * e),
                                               Load<V>(p + e), Load<V>(p + 5 * e), Load<V>(p + 3 * e),
                                               Load<V>(p + 7 * e)});
        StoreBlocks(out + 2 * reverse(r), n, z);
    }
}

FFT_WIDE_TARGET void WideUnitRadix8GatherPass(const float* in, float* out, int n, const BitReversal& reverse)
{
    UnitRadix8GatherPass<WideVec>(in, out, n, reverse);
}

// One radix-8 pass with span h >= 2, as many butterflies at a time as V
// holds points: the points j + m h (m = 0..7) of each block of 8h, block m
// taking the factor W^(j reverse(m)) since the blocks hold their transforms
// in bit-reversed order.
template <typename V>
FFT_INLINE void Radix8Pass(const float* in, float* out, int n, int h, const float* table)
{
    constexpr int points = sizeof(V) / (2 * sizeof(float));
    const int s = 2 * h;
    const int group = FactorGroup(h);
    for (int block = 0; block < n; block += 8 * h) {
        const float* w = table;
        for (int j = 0; j < h; j += points) {
            const int within = 2 * (j & (group - 1));
            const int at = 2 * (block + j);
            const float* p = in + at;
            const Eight<V> z = EightPoint(Eight<V>{
                Load<V>(p), Twiddled(Load<V>(p + s), w, group, 4, within),
                Twiddled(Load<V>(p + 2 * s), w, group, 2, within), Twiddled(Load<V>(p + 3 * s), w, group, 6, within),
                Twiddled(Load<V>(p + 4 * s), w, group, 1, within), Twiddled(Load<V>(p + 5 * s), w, group, 5, within),
                Twiddled(Load<V>(p + 6 * s), w, group, 3, within), Twiddled(Load<V>(p + 7 * s), w, group, 7, within)});
            float* q = out + at;
            Store(q, z.y0);
            Store(q + s, z.y1);
            Store(q + 2 * s, z.y2);
            Store(q + 3 * s, z.y3);
            Store(q + 4 * s, z.y4);
            Store(q + 5 * s, z.y5);
            Store(q + 6 * s, z.y6);
            Store(q + 7 * s, z.y7);
            if (within + 2 * points == 2 * group)
                w += 7 * 4 * group;
        }
    }
}

// The passes after the first, from the work area, the last into `data`; a
// span too short for V's points takes pairs.
template <typename V>
FFT_INLINE void ButterflyPasses(float* work, float* data, int n, const Pass* passes, int count, const float* table)
{
    constexpr int points = sizeof(V) / (2 * sizeof(float));
    for (int p = 0; p < count; ++p) {
        float* target = p + 1 == count ? data : work;
        const bool narrow = passes[p].h < points;
        if (passes[p].radix == 4 && narrow)
            Radix4Pass<Vec>(work, target, n, passes[p].h, table);
        else if (passes[p].radix == 4)
            Radix4Pass<V>(work, target, n, passes[p].h, table);
        else if (narrow)
            Radix8Pass<Vec>(work, target, n, passes[p].h, table);
        else
            Radix8Pass<V>(work, target, n, passes[p].h, table);
        table += TableFloats(passes[p]);
    }
}

FFT_WIDE_TARGET void WideButterflyPasses(float* work, float* data, int n, const Pass* passes, int count,
                                         const float* table)
{
    ButterflyPasses<WideVec>(work, data, n, passes, count, table);
}

// Asked once, before the first transform; see fftpath::UseWide for tests.
bool wideVectors = false;
bool pathChosen = false;

void ChoosePath()
{
    if (!pathChosen)
        fftpath::UseWide(true);
}

void Conjugate(float* data, int n)
{
    for (int k = 1; k < 2 * n; k += 2)
        data[k] = -data[k];
}

void ConjugateAndScale(float* data, int n)
{
    const float scale = 1.0f / static_cast<float>(n);
    for (int k = 0; k < 2 * n; k += 2) {
        data[k] *= scale;
        data[k + 1] *= -scale;
    }
}

// The first and last passes read and write eight columns a whole page
// apart, so the columns of the data and of the work area fall on the same
// cache sets when both areas start at the same place in a page, and the
// cache thrashes. The work area therefore starts half a page away from the
// data, wherever the caller's data lies.
constexpr int kWorkSlack = 1024;

float* WorkAreaAt(float* area, const float* data)
{
    constexpr std::uintptr_t kPage = 4096;
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t wanted = (reinterpret_cast<std::uintptr_t>(data) + kPage / 2) % kPage;
    const std::uintptr_t shift = (wanted - start % kPage) % kPage & ~std::uintptr_t{15};
    return area + shift / sizeof(float);
}

} // namespace

namespace fftpath {

bool WideAvailable()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
#elif defined(__aarch64__)
    return true;
#else
    return false;
#endif
}

void UseWide(bool wide)
{
    wideVectors = wide && WideAvailable();
    pathChosen = true;
}

} // namespace fftpath

Fft::Fft() : bitReverseWork(nullptr), twiddles(nullptr), pointCount(0), forward(1), work(nullptr) {}

Fft::~Fft()
{
    if (bitReverseWork)
        FreeTables();
}

void Fft::FreeTables()
{
    delete[] bitReverseWork;
    delete[] twiddles;
    delete[] work;
    bitReverseWork = nullptr;
    twiddles = nullptr;
    work = nullptr;
}

bool Fft::Init(int n, bool complexMode, bool isForward)
{
    if (bitReverseWork)
        FreeTables();
    pointCount = 0;
    forward = isForward ? 1 : 0;
    if (!complexMode || !IsPowerOfTwo(n))
        return false;
    bitReverseWork = new (std::nothrow) std::int32_t[BitReverseEntries(n)]();
    twiddles = new (std::nothrow) float[TwiddleFloats(n) + 1]();
    work = new (std::nothrow) float[2 * static_cast<std::size_t>(n) + kWorkSlack]();
    float* scratch = new (std::nothrow) float[2 * static_cast<std::size_t>(n)]();
    if (!bitReverseWork || !twiddles || !work || !scratch) {
        delete[] scratch;
        FreeTables();
        return false;
    }
    pointCount = n;
    // The first transform builds the tables, as every later one would if
    // they were missing.
    Transform(scratch);
    delete[] scratch;
    return true;
}

float* Fft::WorkAreaFor(const float* data) const
{
    return WorkAreaAt(work, data);
}

bool Fft::TablesReady() const
{
    return bitReverseWork[0] == pointCount;
}

void Fft::BuildTables()
{
    const int n = pointCount;
    const int halfBits = Log2(n) / 2;
    for (int k = 0; k < (1 << halfBits); ++k) {
        int reversed = 0;
        for (int bit = 0; bit < halfBits; ++bit)
            reversed |= ((k >> bit) & 1) << (halfBits - 1 - bit);
        bitReverseWork[2 + k] = reversed;
    }
    // A radix-4 pass takes W^j, W^2j, W^3j in that order; a radix-8 pass
    // W^kj for k = 1..7 (W = e^(-2 pi i / (radix h))).
    Pass passes[kMaxPasses];
    const int count = PlanPasses(Log2(n), passes);
    float* out = twiddles;
    for (int p = 0; p < count; ++p) {
        const double step = -2.0 * M_PI / (static_cast<double>(passes[p].radix) * passes[p].h);
        const int group = FactorGroup(passes[p].h);
        for (int j = 0; j < passes[p].h; j += group)
            for (int k = 1; k < passes[p].radix; ++k, out += 4 * group)
                StoreFactors(out, group, step * k, j);
    }
    bitReverseWork[0] = n;
    bitReverseWork[1] = TwiddleFloats(n);
}

// The first pass gathers from `data` into the work area, the middle passes
// stay there, and the last one writes back into `data`.
void Fft::ForwardPasses(float* data) const
{
    float* const work = WorkAreaFor(data);
    const int n = pointCount;
    const int bits = Log2(n);
    const BitReversal reverse{bitReverseWork + 2, bits / 2, bits % 2};
    if (bits == 0)
        return;
    if (FirstPassBits(bits) == 3 && wideVectors)
        WideUnitRadix8GatherPass(data, work, n, reverse);
    else if (FirstPassBits(bits) == 3)
        UnitRadix8GatherPass<Vec>(data, work, n, reverse);
    else if (bits % 2 == 1)
        Radix2GatherPass(data, work, n, reverse);
    else if (n == 4)
        FourPointTransform(data, work);
    else
        UnitRadix4GatherPass(data, work, n, reverse);
    Pass passes[kMaxPasses];
    const int count = PlanPasses(bits, passes);
    if (count == 0) {
        std::memcpy(data, work, 2 * static_cast<std::size_t>(n) * sizeof(float));
        return;
    }
    if (wideVectors)
        WideButterflyPasses(work, data, n, passes, count, twiddles);
    else
        ButterflyPasses<Vec>(work, data, n, passes, count, twiddles);
}

void Fft::Transform(float* data)
{
    if (!bitReverseWork || !data)
        return;
    if (!TablesReady())
        BuildTables();
    ChoosePath();
    if (!forward)
        Conjugate(data, pointCount);
    ForwardPasses(data);
    if (!forward)
        ConjugateAndScale(data, pointCount);
}
