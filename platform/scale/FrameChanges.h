// Keeps the frame on the screen and tells which of the scaler's tiles the
// next frame changes: a tile whose source pixels, or the row and column past
// them that its destination also reads, differ. A waiting installation shows
// the same frame for hours, and a growing tree changes a part of it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scale/Scaler.h"

namespace platform::scale {

class FrameChanges {
public:
    // For frames of width x height pixels; forgets the frame kept.
    void Reset(int width, int height);
    // The next Compare marks every tile.
    void Forget() { kept_ = false; }

    // Marks in `tiles` (sized for these frames) what `pixels` (rows `pitch`
    // bytes apart) changes against the frame kept, then keeps it. Returns
    // whether anything changed; with no frame kept, everything has.
    bool Compare(const std::uint32_t* pixels, int pitch, TileSet& tiles);

    // The frame kept, rows Width() pixels apart; null before the first Compare.
    const std::uint32_t* Kept() const { return kept_ ? frame_.data() : nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_ = 0;
    int height_ = 0;
    int tileColumns_ = 0;
    bool kept_ = false;
    std::vector<std::uint32_t> frame_;
    // For each source row, which tile columns it changes (one byte each).
    std::vector<std::uint8_t> rowChanges_;
};

} // namespace platform::scale
