// Resizing of A8R8G8B8 images for texture levels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base.h"

namespace platform::d3dx {

struct ConstPixels {
    int width;
    int height;
    std::size_t pitch; // in texels
    const std::uint32_t* texels;
};

struct Pixels {
    int width;
    int height;
    std::size_t pitch; // in texels
    std::uint32_t* texels;
};

// Point filters (D3DX_FILTER_NONE, D3DX_FILTER_POINT) take the nearest texel;
// the others weigh every source texel by the area of the target texel it
// covers, which is the triangle filter's "every source pixel contributes
// equally" and, at exactly half the size, the box filter. Area weighting
// never reaches outside the image, so the mirror flags change nothing.
void Resample(DWORD filter, const ConstPixels& source, const Pixels& target);

} // namespace platform::d3dx
