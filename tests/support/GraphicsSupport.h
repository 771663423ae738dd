// Fixtures and file builders of the graphics tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9.h"
#include "tests/support/HeadlessRuntime.h"

namespace graphicstest {

// A headless runtime with a captioned window of a chosen client size.
class GraphicsTest : public testsupport::HeadlessRuntime {
protected:
    HWND MakeWindow(int clientWidth, int clientHeight);
    // A software device on a window of that size, as the render device makes it.
    IDirect3DDevice9* MakeDevice(int width = 64, int height = 48);
};

// Little-endian field writers over a byte string.
void PutU16(std::string& bytes, std::size_t offset, std::uint32_t value);
void PutU32(std::string& bytes, std::size_t offset, std::uint32_t value);

// A bottom-up 24-bit bitmap; `pixel(x, y)` gives 0x00RRGGBB with y from the top.
template <class PixelFunction>
std::string Bmp24(int width, int height, PixelFunction pixel);
// An 8-bit bitmap with a palette of `paletteSize` grey entries (value i: i, i, i).
std::string Bmp8(int width, int height, int paletteSize, const std::vector<std::uint8_t>& indices);
// A top-down 32-bit bitmap with explicit masks (a V3 header with alpha).
std::string Bmp32WithAlpha(int width, int height, const std::vector<std::uint32_t>& argb);

// A PNG of 8-bit RGBA (or RGB when `alpha` is false) pixels given as 0xAARRGGBB.
std::string Png(int width, int height, const std::vector<std::uint32_t>& argb, bool alpha);
// Rewrites the PNG header's size and its checksum.
std::string PngWithHeaderSize(std::string png, std::uint32_t width, std::uint32_t height);

// The texels of one level, top row first.
std::vector<std::uint32_t> ReadLevel(IDirect3DTexture9* texture, UINT level);

// ---------------------------------------------------------------- templates

std::string BmpHeaders(int width, int height, int bitCount, std::uint32_t paletteBytes, std::uint32_t imageBytes);

template <class PixelFunction>
std::string Bmp24(int width, int height, PixelFunction pixel)
{
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    std::string file = BmpHeaders(width, height, 24, 0, static_cast<std::uint32_t>(stride * height));
    const std::size_t start = file.size() - stride * height;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = pixel(x, height - 1 - row);
            std::size_t at = start + row * stride + x * 3;
            file[at] = static_cast<char>(rgb & 0xFF);
            file[at + 1] = static_cast<char>((rgb >> 8) & 0xFF);
            file[at + 2] = static_cast<char>((rgb >> 16) & 0xFF);
        }
    return file;
}

} // namespace graphicstest
