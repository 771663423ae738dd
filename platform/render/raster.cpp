// Rasterising: walks the rows of a set-up triangle and finds on each row the
// span of pixel centres inside all three edges (exact integer arithmetic,
// top-left rule), which shading then fills. Every value of a pixel depends
// only on the triangle and the pixel's position, so any split of the rows
// between threads gives the same picture.
#include "platform/render/stages.h"

#include <algorithm>

namespace platform::render {

namespace {

// ceil(num / den) and floor(num / den) for den > 0, exact: the quotient in
// double is within one of the result and is corrected in integers.
std::int64_t CeilDiv(std::int64_t num, std::int64_t den) {
    auto q = static_cast<std::int64_t>(static_cast<double>(num) / static_cast<double>(den));
    while (q * den < num) ++q;
    while ((q - 1) * den >= num) --q;
    return q;
}

std::int64_t FloorDiv(std::int64_t num, std::int64_t den) {
    auto q = static_cast<std::int64_t>(static_cast<double>(num) / static_cast<double>(den));
    while (q * den > num) --q;
    while ((q + 1) * den <= num) ++q;
    return q;
}

// Narrows [lo, hi] to the columns whose centres lie inside edge e on the
// row where b * Y + c = k.
void NarrowToEdge(const Triangle& t, int e, std::int64_t k, int& lo, int& hi) {
    std::int64_t a = t.edgeA[e];
    std::int64_t need = t.edgeBias[e] - k;  // a * X >= need
    if (a == 0) {
        if (need > 0) hi = lo - 1;
        return;
    }
    std::int64_t step = a * kSubpixelScale;
    if (a > 0) {
        lo = static_cast<int>(std::max<std::int64_t>(lo, CeilDiv(need, step)));
    } else {
        hi = static_cast<int>(std::min<std::int64_t>(hi, FloorDiv(-need, -step)));
    }
}

// Triangles narrower than this many pixels find their spans by testing
// every pixel of their bounds, which is cheaper than dividing per edge.
constexpr int kNarrowTriangle = 16;

// The span [lo, hi] of a row by testing each pixel centre in [lo, hi];
// empty (lo > hi) when none is inside. The inside of a row is one run.
void ScanRow(const Triangle& t, std::int64_t rowY, int& lo, int& hi) {
    std::int64_t x0 = static_cast<std::int64_t>(lo) * kSubpixelScale;
    std::int64_t e[3], step[3];
    for (int k = 0; k < 3; ++k) {
        e[k] = t.edgeA[k] * x0 + t.edgeB[k] * rowY + t.edgeC[k] - t.edgeBias[k];
        step[k] = static_cast<std::int64_t>(t.edgeA[k]) * kSubpixelScale;
    }
    int first = hi + 1, last = lo - 1;
    for (int x = lo; x <= hi; ++x) {
        if ((e[0] | e[1] | e[2]) >= 0) {
            first = std::min(first, x);
            last = x;
        }
        for (int k = 0; k < 3; ++k) e[k] += step[k];
    }
    lo = first;
    hi = last;
}

int FirstRow(int from, RowSet rows) {
    int offset = (rows.first - from) % rows.step;
    return from + (offset < 0 ? offset + rows.step : offset);
}

} // namespace

bool Overlaps(const Triangle& t, RowSet rows) { return FirstRow(t.minY, rows) <= t.maxY; }

void RasterTriangle(const Triangle& t, const RasterState& state, RowSet rows, const Target& target) {
    SpanShader shade = ChooseShader(t, state);
    bool narrow = t.maxX - t.minX < kNarrowTriangle;
    for (int y = FirstRow(t.minY, rows); y <= t.maxY; y += rows.step) {
        std::int64_t rowY = static_cast<std::int64_t>(y) * kSubpixelScale;
        int lo = t.minX;
        int hi = t.maxX;
        if (narrow) {
            ScanRow(t, rowY, lo, hi);
        } else {
            for (int e = 0; e < 3 && lo <= hi; ++e) NarrowToEdge(t, e, t.edgeB[e] * rowY + t.edgeC[e], lo, hi);
        }
        if (lo <= hi) shade(t, state, y, lo, hi, target);
    }
}

} // namespace platform::render
