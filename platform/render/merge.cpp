// Output merging outside the draw path: clearing the viewport's colour and depth.
#include "platform/render/stages.h"

#include <algorithm>

#include "platform/render/merge.h"

namespace platform::render {

// Fills the part of the viewport inside both the target and rows rowBegin up to but excluding
// rowEnd, so calls with disjoint row ranges write disjoint pixels.
void ClearRows(const Target& target, const Viewport& viewport, int rowBegin, int rowEnd, bool color,
               std::uint32_t argb, bool depth, float z) {
    int left = std::max(viewport.x, 0);
    int right = std::min(viewport.x + viewport.width, target.width);
    int top = std::max({viewport.y, 0, rowBegin});
    int bottom = std::min({viewport.y + viewport.height, target.height, rowEnd});
    // Reversed columns would break std::fill; reversed rows just leave the loop unentered.
    if (left >= right) return;
    // The same rounding as shaded pixels, so depth tests compare like with like: 0.5 becomes
    // 32768.
    std::uint16_t depthValue = QuantizeDepth(z);
    for (int y = top; y < bottom; ++y) {
        std::size_t row = static_cast<std::size_t>(y) * target.width;
        if (color) std::fill(target.color + row + left, target.color + row + right, argb | kOpaque);
        if (depth) std::fill(target.depth + row + left, target.depth + row + right, depthValue);
    }
}

} // namespace platform::render
