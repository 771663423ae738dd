// Scales a picture of 32-bit pixels (four 8-bit channels, each on its own)
// to another size, as a display's 640 x 480 mode would show it on a larger
// screen. A whole-number enlargement repeats every pixel as a sharp block;
// any other size is filtered bilinearly, sampled at the pixel centres with
// the edges held, as a graphics card's linear filter does. Every pixel is
// computed in integers from its own four neighbours, so the picture is the
// same whatever the number of threads that share the rows.
//
// The work is split into tiles: source tile (r, c) covers kTileRows rows and
// kTileColumns columns of the source, and its destination tile is every
// destination pixel whose nearest source pixel up and to the left lies in
// it. A destination tile reads its source tile and the one row and column
// past it, so it has to be scaled again only when those changed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scale/rows.h"

namespace platform::render {
class WorkerPool;
} // namespace platform::render

namespace platform::scale {

constexpr int kTileColumns = 32;
constexpr int kTileRows = 16;

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect&) const = default;
};

// Which tiles must be scaled: one bit per tile, row after row.
class TileSet {
public:
    void Resize(int tileRows, int tileColumns);
    void MarkAll();
    void Clear();
    void Mark(int row, int column) { marked_[Index(row, column)] = 1; }
    bool Marked(int row, int column) const { return marked_[Index(row, column)] != 0; }
    bool Any() const;
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }

private:
    std::size_t Index(int row, int column) const { return static_cast<std::size_t>(row) * columns_ + column; }
    int rows_ = 0;
    int columns_ = 0;
    std::vector<std::uint8_t> marked_;
};

class Scaler {
public:
    // Plans the scale of srcWidth x srcHeight pictures to dstWidth x dstHeight
    // (none of them 0); nothing to do for the sizes planned last.
    void Configure(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
    int TileRows() const { return static_cast<int>(rowTiles_.size()) - 1; }
    int TileColumns() const { return static_cast<int>(columnTiles_.size()) - 1; }
    // Whether each pixel becomes a sharp block (the size is a whole multiple).
    bool Blocks() const { return blockFactor_ > 0; }

    // Scales the marked tiles of `src` into `dst` (rows `pitch` bytes apart),
    // on the pool's threads and the caller's; a null pool runs on the caller's.
    void Scale(const std::uint32_t* src, int srcPitch, std::uint32_t* dst, int dstPitch, const TileSet& tiles,
               render::WorkerPool* pool);
    // The destination areas of the marked tiles, few and without overlap:
    // neighbouring tiles of a row of tiles merged, and rows of tiles that
    // cover the same columns merged.
    void MarkedAreas(const TileSet& tiles, std::vector<Rect>& areas) const;

private:
    // One run of destination rows of a row of tiles, for one thread.
    struct Job {
        int tileRow;
        int firstRow;
        int endRow;
    };
    void PlanJobs(const TileSet& tiles);
    void ScaleRows(const Job& job) const;
    void ScaleBlockRows(const Job& job) const;

    int srcWidth_ = 0;
    int srcHeight_ = 0;
    int dstWidth_ = 0;
    int dstHeight_ = 0;
    int blockFactor_ = 0;
    std::vector<Tap> columnTaps_;
    std::vector<Tap> rowTaps_;
    // The first destination column (row) of each tile column (row), and the
    // destination's width (height) after the last.
    std::vector<int> columnTiles_;
    std::vector<int> rowTiles_;

    // The run in hand.
    const std::uint32_t* src_ = nullptr;
    int srcPitch_ = 0;
    std::uint32_t* dst_ = nullptr;
    int dstPitch_ = 0;
    const TileSet* tiles_ = nullptr;
    std::vector<Job> jobs_;
};

} // namespace platform::scale
