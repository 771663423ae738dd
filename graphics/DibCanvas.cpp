/*
 * Allocates a zeroed pixel buffer plus a GDI bitmap and device context of the same size, and
 * releases them on destruction. Create's result does not reflect the GDI calls, so `bitmap` and
 * `memoryDC` may be null after it returns true.
 */
#include "graphics/DibCanvas.h"

#include <cstring>
#include <new>

DibCanvas::DibCanvas()
    : pixels(nullptr), width(0), height(0), header{}, info{}, bitmap(nullptr), bitmapBits(nullptr), memoryDC(nullptr)
{
}

DibCanvas::~DibCanvas()
{
    delete[] pixels;
    pixels = nullptr;
    // The context goes first, since a bitmap should not be deleted while selected into one.
    if (memoryDC)
        DeleteDC(memoryDC);
    memoryDC = nullptr;
    if (bitmap)
        DeleteObject(bitmap);
    bitmap = nullptr;
}

bool DibCanvas::Create(HDC dc, int canvasWidth, int canvasHeight, int bitsPerPixel)
{
    if (canvasWidth <= 0 || canvasHeight <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 16))
        return false;
    width = canvasWidth;
    height = canvasHeight;
    // Rows are packed: 3 x 2 pixels at 24 bits take 18 bytes, while the DIB section pads each row
    // to 12.
    const std::size_t bytes = static_cast<std::size_t>(width) * height * (bitsPerPixel / 8);
    pixels = new (std::nothrow) std::uint8_t[bytes];
    if (!pixels)
        return false;
    std::memset(pixels, 0, bytes);

    header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitsPerPixel);
    info = {};
    info.bmiHeader = header;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bitmapBits, nullptr, 0);
    memoryDC = CreateCompatibleDC(dc);
    if (memoryDC && bitmap)
        SelectObject(memoryDC, bitmap);
    return true;
}
