/*
 * Compares each new frame with a kept copy, row by row, and turns the differences into marked
 * tiles. Reset must set the size first; Compare then notes for each source row which tile columns
 * differ, updates the copy, and gathers the notes of each tile row into the caller's TileSet.
 */
#include "platform/scale/FrameChanges.h"

#include <algorithm>
#include <cstring>

namespace platform::scale {

void FrameChanges::Reset(int width, int height)
{
    width_ = width;
    height_ = height;
    tileColumns_ = (width + kTileColumns - 1) / kTileColumns;
    kept_ = false;
    frame_.assign(static_cast<std::size_t>(width) * height, 0);
    rowChanges_.assign(static_cast<std::size_t>(height) * tileColumns_, 0);
}

bool FrameChanges::Compare(const std::uint32_t* pixels, int pitch, TileSet& tiles)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * sizeof(std::uint32_t);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
    if (!kept_) {
        for (int y = 0; y < height_; ++y)
            std::memcpy(frame_.data() + static_cast<std::size_t>(y) * width_,
                        bytes + static_cast<std::size_t>(y) * pitch, rowBytes);
        kept_ = true;
        tiles.MarkAll();
        return true;
    }
    bool changed = false;
    for (int y = 0; y < height_; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(bytes + static_cast<std::size_t>(y) * pitch);
        std::uint32_t* keptRow = frame_.data() + static_cast<std::size_t>(y) * width_;
        std::uint8_t* marks = rowChanges_.data() + static_cast<std::size_t>(y) * tileColumns_;
        if (std::memcmp(row, keptRow, rowBytes) == 0) {
            // The marks outlive the call, so an unchanged row has to wipe those of an earlier
            // frame.
            std::fill(marks, marks + tileColumns_, 0);
            continue;
        }
        changed = true;
        for (int c = 0; c < tileColumns_; ++c) {
            const int x0 = c * kTileColumns;
            // One column past the tile counts too, so a change in a tile's first column also marks
            // the tile to its left.
            const int x1 = std::min(x0 + kTileColumns + 1, width_);
            marks[c] =
                std::memcmp(row + x0, keptRow + x0, static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t)) != 0;
        }
        // Copied only once the tiles are compared, as they need the old row.
        std::memcpy(keptRow, row, rowBytes);
    }
    tiles.Clear();
    if (!changed)
        return false;
    for (int r = 0; r < tiles.Rows(); ++r) {
        const int y0 = r * kTileRows;
        // Tile rows overlap by one source row likewise: a change in row kTileRows marks tile rows
        // 0 and 1.
        const int y1 = std::min(y0 + kTileRows + 1, height_);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* marks = rowChanges_.data() + static_cast<std::size_t>(y) * tileColumns_;
            for (int c = 0; c < tileColumns_; ++c)
                if (marks[c])
                    tiles.Mark(r, c);
        }
    }
    return true;
}

} // namespace platform::scale
