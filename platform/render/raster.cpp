// Rasterising: walks the rows of a set-up triangle and finds on each row the
// span of pixel centres inside all three edges (exact integer arithmetic,
// top-left rule), which shading then fills. Every value of a pixel depends
// only on the triangle and the pixel's position, so any split of the rows
// between threads gives the same picture.
#include "platform/render/stages.h"

#include <algorithm>

#include "platform/render/shade.h"

namespace platform::render {

namespace {

// ceil(num / den) and floor(num / den) for den > 0, exact: the quotient in
// double is within one of the result and is corrected in integers.
std::int64_t CeilDiv(std::int64_t num, std::int64_t den)
{
    auto q = static_cast<std::int64_t>(static_cast<double>(num) / static_cast<double>(den));
    while (q * den < num)
        ++q;
    while ((q - 1) * den >= num)
        --q;
    return q;
}

std::int64_t FloorDiv(std::int64_t num, std::int64_t den)
{
    auto q = static_cast<std::int64_t>(static_cast<double>(num) / static_cast<double>(den));
    while (q * den > num)
        --q;
    while ((q + 1) * den <= num)
        ++q;
    return q;
}

// Narrows [lo, hi] to the columns whose centres lie inside edge e on a
// row where the edge's value at column minX is `atMinX`.
void NarrowToEdge(const Triangle& t, int e, std::int64_t atMinX, int& lo, int& hi)
{
    std::int64_t step = static_cast<std::int64_t>(t.edgeA[e]) * kSubpixelScale;
    if (step == 0) {
        if (atMinX < 0)
            hi = lo - 1;
        return;
    }
    // atMinX + step * (x - minX) >= 0
    if (step > 0) {
        lo = static_cast<int>(std::max<std::int64_t>(lo, t.minX + CeilDiv(-atMinX, step)));
    } else {
        hi = static_cast<int>(std::min<std::int64_t>(hi, t.minX + FloorDiv(atMinX, -step)));
    }
}

// Triangles narrower than this many pixels find their spans by testing
// every pixel of their bounds, which is cheaper than dividing per edge.
constexpr int kNarrowTriangle = 16;

// The span [lo, hi] of a row by testing the pixel centres of the bounds
// from the left; empty (lo > hi) when none is inside. The inside of a row is
// one run, so the first centre outside after it ends the search.
void ScanRow(const Triangle& t, const std::int64_t* atMinX, int& lo, int& hi)
{
    std::int64_t e[3], step[3];
    for (int k = 0; k < 3; ++k) {
        e[k] = atMinX[k];
        step[k] = static_cast<std::int64_t>(t.edgeA[k]) * kSubpixelScale;
    }
    int x = t.minX;
    for (; x <= t.maxX && (e[0] | e[1] | e[2]) < 0; ++x)
        for (int k = 0; k < 3; ++k)
            e[k] += step[k];
    lo = x;
    for (; x <= t.maxX && (e[0] | e[1] | e[2]) >= 0; ++x)
        for (int k = 0; k < 3; ++k)
            e[k] += step[k];
    hi = x - 1;
}

} // namespace

void RasterTriangle(const Triangle& t, const RasterState& state, RowSet rows, const Target& target)
{
    // The pixel-by-pixel shader gives the same bits, and for a span of one
    // pixel, which most rows of a far branch's triangles are, it costs less
    // than setting up the lanes.
    SpanShader shadeOne = ChooseScalarShader(t, state);
    if (t.minX == t.maxX && t.minY == t.maxY) {
        if (t.minY >= rows.first && t.minY <= rows.last)
            shadeOne(t, state, t.minY, t.minX, t.minX, target);
        return;
    }
    SpanShader wide = ChooseWideShader(t, state);
    SpanShader shade = wide != nullptr ? wide : shadeOne;
    bool narrow = t.maxX - t.minX < kNarrowTriangle;
    int y = std::max<int>(t.minY, rows.first);
    const int last = std::min<int>(t.maxY, rows.last);
    std::int64_t at[3], rowStep[3];
    for (int k = 0; k < 3; ++k) {
        rowStep[k] = static_cast<std::int64_t>(t.edgeB[k]) * kSubpixelScale;
        at[k] = t.edgeAt[k] + rowStep[k] * (y - t.minY);
    }
    for (; y <= last; ++y) {
        int lo = t.minX;
        int hi = t.maxX;
        if (narrow) {
            ScanRow(t, at, lo, hi);
        } else {
            for (int e = 0; e < 3 && lo <= hi; ++e)
                NarrowToEdge(t, e, at[e], lo, hi);
        }
        if (lo == hi)
            shadeOne(t, state, y, lo, hi, target);
        else if (lo < hi)
            shade(t, state, y, lo, hi, target);
        for (int k = 0; k < 3; ++k)
            at[k] += rowStep[k];
    }
}

} // namespace platform::render
