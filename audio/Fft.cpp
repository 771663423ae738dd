// Iterative radix-4 decimation in time: each pass merges four transforms of
// size h into one of size 4h (two radix-2 stages at once). The first pass
// reads the input in bit-reversed order into a work area, the others run in
// place there and the last writes the result back. For an odd power of two
// the first pass is a radix-2 one. The passes
// with h >= 2 work on two neighbouring butterflies at a time through the
// compiler's generic vectors, which every target lowers to its own SIMD
// without host-specific flags. The inverse runs the forward passes on the
// conjugate.
#include "audio/Fft.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

using Vec = float __attribute__((vector_size(16)));

// Floats of twiddle table per pair of butterflies: three factors, each as a
// duplicated real part and a sign-arranged imaginary part.
constexpr int kTwiddleFloatsPerPair = 24;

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

// The first vector pass merges blocks of 2 (odd sizes) or 4 (even sizes).
int FirstVectorSpan(int bits)
{
    return (bits % 2 == 1) ? 2 : 4;
}

int TwiddleFloats(int n)
{
    int floats = 0;
    for (int h = FirstVectorSpan(Log2(n)); 4 * h <= n; h *= 4)
        floats += (h / 2) * kTwiddleFloatsPerPair;
    return floats;
}

Vec Load(const float* p)
{
    Vec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store(float* p, Vec v)
{
    std::memcpy(p, &v, sizeof v);
}

Vec SwapParts(Vec v)
{
    return __builtin_shufflevector(v, v, 1, 0, 3, 2);
}

// Two complex products at once: x times the factor held as (re, re) and
// (-im, im) per point.
Vec Multiply(Vec x, const float* factor)
{
    return x * Load(factor) + SwapParts(x) * Load(factor + 4);
}

// Multiplies two complex points by -i: (re, im) becomes (im, -re).
Vec TimesMinusI(Vec v)
{
    const Vec sign = {1.0f, -1.0f, 1.0f, -1.0f};
    return SwapParts(v) * sign;
}

void StoreFactor(float* out, double angle0, double angle1)
{
    const float re0 = static_cast<float>(std::cos(angle0));
    const float im0 = static_cast<float>(std::sin(angle0));
    const float re1 = static_cast<float>(std::cos(angle1));
    const float im1 = static_cast<float>(std::sin(angle1));
    const float values[8] = {re0, re0, re1, re1, -im0, im0, -im1, im1};
    std::memcpy(out, values, sizeof values);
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
        const Vec a = Load(in + 2 * r);
        const Vec b = Load(in + 2 * (r + 2 * quarter));
        const Vec c = Load(in + 2 * (r + quarter));
        const Vec d = Load(in + 2 * (r + 3 * quarter));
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

// One radix-4 pass with quarter span h >= 2: a, b, c, d are the points j,
// j + h, j + 2h, j + 3h of each block of 4h. `in` may be `out`.
void Radix4Pass(const float* in, float* out, int n, int h, const float* table)
{
    const int stride = 2 * h;
    for (int block = 0; block < n; block += 4 * h) {
        const float* w = table;
        for (int j = 0; j < h; j += 2, w += kTwiddleFloatsPerPair) {
            const int at = 2 * (block + j);
            const Vec a = Load(in + at);
            const Vec b = Multiply(Load(in + at + stride), w + 8);
            const Vec c = Multiply(Load(in + at + 2 * stride), w);
            const Vec d = Multiply(Load(in + at + 3 * stride), w + 16);
            const Vec t0 = a + b, t1 = a - b, t2 = c + d, t3 = TimesMinusI(c - d);
            Store(out + at, t0 + t2);
            Store(out + at + stride, t1 + t3);
            Store(out + at + 2 * stride, t0 - t2);
            Store(out + at + 3 * stride, t1 - t3);
        }
    }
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

} // namespace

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
    work = new (std::nothrow) float[2 * static_cast<std::size_t>(n)]();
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
    float* out = twiddles;
    for (int h = FirstVectorSpan(Log2(n)); 4 * h <= n; h *= 4) {
        const double step = -2.0 * M_PI / (4.0 * h);
        for (int j = 0; j < h; j += 2, out += kTwiddleFloatsPerPair) {
            StoreFactor(out, step * j, step * (j + 1));
            StoreFactor(out + 8, step * 2 * j, step * 2 * (j + 1));
            StoreFactor(out + 16, step * 3 * j, step * 3 * (j + 1));
        }
    }
    bitReverseWork[0] = n;
    bitReverseWork[1] = TwiddleFloats(n);
}

// The first pass gathers from `data` into the work area, the middle passes
// stay there, and the last one writes back into `data`.
void Fft::ForwardPasses(float* data) const
{
    const int n = pointCount;
    const int bits = Log2(n);
    const BitReversal reverse{bitReverseWork + 2, bits / 2, bits % 2};
    if (bits == 0)
        return;
    if (bits % 2 == 1)
        Radix2GatherPass(data, work, n, reverse);
    else if (n == 4)
        FourPointTransform(data, work);
    else
        UnitRadix4GatherPass(data, work, n, reverse);
    const float* table = twiddles;
    const int first = FirstVectorSpan(bits);
    if (4 * first > n) {
        std::memcpy(data, work, 2 * static_cast<std::size_t>(n) * sizeof(float));
        return;
    }
    for (int h = first; 4 * h <= n; h *= 4) {
        const bool last = 16 * h > n;
        Radix4Pass(work, last ? data : work, n, h, table);
        table += (h / 2) * kTwiddleFloatsPerPair;
    }
}

void Fft::Transform(float* data)
{
    if (!bitReverseWork || !data)
        return;
    if (!TablesReady())
        BuildTables();
    if (!forward)
        Conjugate(data, pointCount);
    ForwardPasses(data);
    if (!forward)
        ConjugateAndScale(data, pointCount);
}
