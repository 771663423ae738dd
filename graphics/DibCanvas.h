// The pixels a dynamic texture is filled from: R, G, B bytes, row after row
// (or, made with 16 bits, one little-endian word per pixel with five bits
// each of red, green and blue, red highest, as a 16-bit bitmap holds them),
// beside a GDI DIB section and memory device context of the same size, which
// are made and deleted with it and never drawn into.
#pragma once

#include <cstdint>

#include "platform/gdi.h"

class DibCanvas {
public:
    DibCanvas();
    virtual ~DibCanvas();
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    // 24 bits per pixel (3 bytes), or 16 (2 bytes); false when the pixels
    // cannot be allocated.
    bool Create(HDC dc, int width, int height, int bitsPerPixel);

    std::uint8_t* pixels;
    int width;
    int height;
    BITMAPINFOHEADER header;
    BITMAPINFO info;
    HBITMAP bitmap;
    void* bitmapBits;
    HDC memoryDC;
};
