/*
 * Scales a frame of 32-bit pixels to another size, redrawing only the tiles marked as changed.
 * Configure must run first: it works out which source pixel and weight each destination column and
 * row samples, and where each tile lands. Scale then cuts the marked rows of tiles into jobs,
 * which copy pixels when the enlargement is a whole number and otherwise mix neighbouring rows and
 * columns. MarkedAreas uses the same tile bounds to tell which destination rectangles a set of
 * tiles covers.
 */
#include "platform/scale/Scaler.h"

#include <algorithm>
#include <cstring>

#include "platform/render/WorkerPool.h"

namespace platform::scale {
namespace {

// Source pixels mixed at a time; the mixed row lives on the stack.
constexpr int kMixedPixels = 512;
// Destination rows per job: enough jobs for the threads to share a few
// changed rows of tiles evenly.
constexpr int kJobRows = 16;

// Destination pixel d of `dstCount` samples the source at
// (d + 1/2) * srcCount / dstCount - 1/2, held to the first and last pixel;
// the weight is rounded to the nearest 16384th.
Tap FilterTap(int d, int srcCount, int dstCount)
{
    // The sample position as an exact fraction. For 640 to 1000 pixels, d = 1 gives 920 / 2000 =
    // 0.46: first pixel 0, and a weight of 7537 in 16384 for the second.
    const std::int64_t numerator = (2 * static_cast<std::int64_t>(d) + 1) * srcCount - dstCount;
    const std::int64_t denominator = 2 * static_cast<std::int64_t>(dstCount);
    // Positions before the first pixel's centre are taken out here, as the division below would
    // round a negative one towards zero.
    if (numerator <= 0)
        return {0, PackWeights(0)};
    std::int64_t first = numerator / denominator;
    // Adding half the divisor before dividing rounds to the nearest weight.
    std::int64_t second = ((numerator % denominator) * 2 * kWeightOne + denominator) / (2 * denominator);
    // A fraction just below one can round up to the full weight; it is then the next pixel with
    // nothing of its neighbour.
    if (second == kWeightOne) {
        first += 1;
        second = 0;
    }
    // The last pixel has no neighbour to mix with, so it stands alone.
    if (first >= srcCount - 1)
        return {srcCount - 1, PackWeights(0)};
    return {static_cast<std::int32_t>(first), PackWeights(static_cast<std::uint32_t>(second))};
}

std::vector<Tap> Taps(int srcCount, int dstCount, int blockFactor)
{
    std::vector<Tap> taps(static_cast<std::size_t>(dstCount));
    // With a factor of 3, destination pixels 0 to 2 all take source pixel 0, unmixed.
    for (int d = 0; d < dstCount; ++d)
        taps[d] = blockFactor > 0 ? Tap{d / blockFactor, PackWeights(0)} : FilterTap(d, srcCount, dstCount);
    return taps;
}

// The first destination pixel of each tile, and the end after the last.
std::vector<int> TileStarts(const std::vector<Tap>& taps, int srcCount, int tileSize)
{
    const int tiles = (srcCount + tileSize - 1) / tileSize;
    std::vector<int> starts(static_cast<std::size_t>(tiles) + 1);
    int d = 0;
    for (int t = 0; t <= tiles; ++t) {
        // The taps' first pixels never decrease, so one forward walk finds every start. When
        // shrinking, a tile in which no tap begins gets the same start as the next one: an empty
        // range.
        while (d < static_cast<int>(taps.size()) && taps[d].first < t * tileSize)
            ++d;
        starts[t] = d;
    }
    starts[tiles] = static_cast<int>(taps.size());
    return starts;
}

const std::uint32_t* Row(const std::uint32_t* pixels, int pitch, int row)
{
    // The pitch counts bytes, not pixels, so the step is made on a byte pointer.
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                  static_cast<std::ptrdiff_t>(row) * pitch);
}

std::uint32_t* Row(std::uint32_t* pixels, int pitch, int row)
{
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                            static_cast<std::ptrdiff_t>(row) * pitch);
}

} // namespace

void TileSet::Resize(int tileRows, int tileColumns)
{
    rows_ = tileRows;
    columns_ = tileColumns;
    marked_.assign(static_cast<std::size_t>(tileRows) * tileColumns, 0);
}

void TileSet::MarkAll()
{
    std::fill(marked_.begin(), marked_.end(), 1);
}

void TileSet::Clear()
{
    std::fill(marked_.begin(), marked_.end(), 0);
}

bool TileSet::Any() const
{
    return std::find(marked_.begin(), marked_.end(), 1) != marked_.end();
}

void Scaler::Configure(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    // Unchanged sizes keep their tables, so calling this again for the same sizes costs almost
    // nothing.
    if (srcWidth == srcWidth_ && srcHeight == srcHeight_ && dstWidth == dstWidth_ && dstHeight == dstHeight_)
        return;
    srcWidth_ = srcWidth;
    srcHeight_ = srcHeight;
    dstWidth_ = dstWidth;
    dstHeight_ = dstHeight;
    // Both directions must grow by the same whole factor: 640 x 480 to 1280 x 960 gives 2, while
    // 1280 x 1024 gives 0 and is filtered.
    const bool whole = dstWidth % srcWidth == 0 && dstHeight == dstWidth / srcWidth * srcHeight;
    blockFactor_ = whole ? dstWidth / srcWidth : 0;
    columnTaps_ = Taps(srcWidth, dstWidth, blockFactor_);
    rowTaps_ = Taps(srcHeight, dstHeight, blockFactor_);
    columnTiles_ = TileStarts(columnTaps_, srcWidth, kTileColumns);
    rowTiles_ = TileStarts(rowTaps_, srcHeight, kTileRows);
    std::size_t jobs = 0;
    // Counts the jobs with every tile marked, the most PlanJobs can make, so that its list need
    // not grow while frames are drawn.
    for (int r = 0; r < TileRows(); ++r)
        jobs += static_cast<std::size_t>((rowTiles_[r + 1] - rowTiles_[r] + kJobRows - 1) / kJobRows);
    jobs_.clear();
    jobs_.reserve(jobs);
}

// A job stays within one row of tiles, because it looks up its marks by a single tile row. Rows of
// tiles without a mark make no jobs.
void Scaler::PlanJobs(const TileSet& tiles)
{
    jobs_.clear();
    for (int r = 0; r < TileRows(); ++r) {
        bool marked = false;
        for (int c = 0; c < TileColumns() && !marked; ++c)
            marked = tiles.Marked(r, c);
        if (!marked)
            continue;
        // A tile row covering destination rows 0 to 39 becomes jobs for 0 to 15, 16 to 31 and 32
        // to 39.
        for (int y = rowTiles_[r]; y < rowTiles_[r + 1]; y += kJobRows)
            jobs_.push_back({r, y, std::min(y + kJobRows, rowTiles_[r + 1])});
    }
}

void Scaler::Scale(const std::uint32_t* src, int srcPitch, std::uint32_t* dst, int dstPitch, const TileSet& tiles,
                   render::WorkerPool* pool)
{
    // The jobs read the frame, the destination and the marks through these members, so they are
    // set before any job starts.
    src_ = src;
    srcPitch_ = srcPitch;
    dst_ = dst;
    dstPitch_ = dstPitch;
    tiles_ = &tiles;
    PlanJobs(tiles);
    // No two jobs share a destination row, so they may run in any order and on several threads.
    auto job = [this](int i) {
        if (Blocks())
            ScaleBlockRows(jobs_[i]);
        else
            ScaleRows(jobs_[i]);
    };
    const int count = static_cast<int>(jobs_.size());
    if (pool)
        pool->Run(count, job);
    else
        for (int i = 0; i < count; ++i)
            job(i);
}

// Works in two steps for each destination row: the two source rows it lies between are mixed into
// a short row of 16-bit channels, then neighbouring pixels of that row are mixed into destination
// columns.
void Scaler::ScaleRows(const Job& job) const
{
    // One pixel more than is mixed at a time, for the neighbour of the last tap.
    alignas(16) std::int16_t mixed[4 * (kMixedPixels + 1)];
    // Destination columns per pass, so that the source pixels they read fit.
    const int span = std::max(1, static_cast<int>(static_cast<std::int64_t>(kMixedPixels - 3) * dstWidth_ / srcWidth_));
    for (int y = job.firstRow; y < job.endRow; ++y) {
        const Tap& rowTap = rowTaps_[y];
        const std::uint32_t* upper = Row(src_, srcPitch_, rowTap.first);
        // Below the last source row there is nothing, so that row serves as its own neighbour.
        const std::uint32_t* lower = Row(src_, srcPitch_, std::min(rowTap.first + 1, srcHeight_ - 1));
        std::uint32_t* out = Row(dst_, dstPitch_, y);
        for (int c = 0; c < TileColumns();) {
            if (!tiles_->Marked(job.tileRow, c)) {
                ++c;
                continue;
            }
            // Marked tiles side by side are handled as one run, rather than starting a new pass at
            // each tile.
            int end = c + 1;
            while (end < TileColumns() && tiles_->Marked(job.tileRow, end))
                ++end;
            for (int x = columnTiles_[c]; x < columnTiles_[end];) {
                // From 640 to 1000 columns the span is 795, whose taps reach over about 510 source
                // pixels and so fit the mixed row.
                const int xEnd = std::min(x + span, columnTiles_[end]);
                const int first = columnTaps_[x].first;
                const int count = columnTaps_[xEnd - 1].first - first + 1;
                MixRows(upper + first, lower + first, rowTap.weights, count, mixed);
                // Every tap also reads the pixel after its first, which past
                // the last column weighs nothing.
                if (first + count < srcWidth_)
                    MixRows(upper + first + count, lower + first + count, rowTap.weights, 1, mixed + 4 * count);
                else
                    std::memcpy(mixed + 4 * count, mixed + 4 * (count - 1), 4 * sizeof(std::int16_t));
                // The mixed row begins at source column `first`, which is passed along because the
                // taps hold columns of the whole source row.
                MixColumns(mixed, first, columnTaps_.data() + x, xEnd - x, out + x);
                x = xEnd;
            }
            c = end;
        }
    }
}

void Scaler::ScaleBlockRows(const Job& job) const
{
    for (int y = job.firstRow; y < job.endRow; ++y) {
        const std::uint32_t* in = Row(src_, srcPitch_, rowTaps_[y].first);
        std::uint32_t* out = Row(dst_, dstPitch_, y);
        // The rows of a block are alike: the first is made, the others copied.
        const bool copy = y > job.firstRow && rowTaps_[y].first == rowTaps_[y - 1].first;
        // The row above is copied only within the job: there it has the same marks and is already
        // finished, while the row before the job's first may belong to another thread.
        const std::uint32_t* above = copy ? Row(dst_, dstPitch_, y - 1) : nullptr;
        for (int c = 0; c < TileColumns(); ++c) {
            if (!tiles_->Marked(job.tileRow, c))
                continue;
            const int x0 = columnTiles_[c];
            const int x1 = columnTiles_[c + 1];
            if (copy)
                std::memcpy(out + x0, above + x0, static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
            else if (blockFactor_ == 1)
                std::memcpy(out + x0, in + x0, static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
            else
                for (int x = x0; x < x1; ++x)
                    out[x] = in[columnTaps_[x].first];
        }
    }
}

// Joins marked tiles first along each row of tiles, then downwards, so that the caller gets few
// rectangles. Tiles that cover no destination pixels add none.
void Scaler::MarkedAreas(const TileSet& tiles, std::vector<Rect>& areas) const
{
    areas.clear();
    for (int r = 0; r < TileRows(); ++r) {
        const int y = rowTiles_[r];
        const int h = rowTiles_[r + 1] - y;
        if (h == 0)
            continue;
        for (int c = 0; c < TileColumns();) {
            if (!tiles.Marked(r, c)) {
                ++c;
                continue;
            }
            int end = c + 1;
            while (end < TileColumns() && tiles.Marked(r, end))
                ++end;
            const Rect area{columnTiles_[c], y, columnTiles_[end] - columnTiles_[c], h};
            c = end;
            if (area.w == 0)
                continue;
            // An area directly below one with the same left edge and width extends it: heights 32
            // and 32 become one of 64. The grown area can then take in the next row as well.
            auto above = std::find_if(areas.begin(), areas.end(), [&](const Rect& a) {
                return a.x == area.x && a.w == area.w && a.y + a.h == area.y;
            });
            if (above != areas.end())
                above->h += area.h;
            else
                areas.push_back(area);
        }
    }
}

} // namespace platform::scale
