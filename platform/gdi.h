// GDI: device contexts, DIB sections and memory device contexts. The system
// makes them beside its own pixel buffers and never draws into them, so they
// are handles with their records and no drawing.
#pragma once

#include "platform/base.h"

struct DeviceContextRecord;
struct BitmapRecord;
using HDC = DeviceContextRecord*;
using HBITMAP = BitmapRecord*;
using HANDLE = void*;

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// A bitmap of the header's size and depth (16, 24 or 32 bits); `bits`
// receives its zero-filled rows, each padded to four bytes.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HDC CreateCompatibleDC(HDC dc);
// Bitmaps are the only objects selected and deleted here. Answers the bitmap
// selected before (null when none was), or null when `dc` is not valid.
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
BOOL DeleteDC(HDC dc);
// Fails for a bitmap still selected into a device context.
BOOL DeleteObject(HBITMAP bitmap);

namespace platform::gdi {

// A device context standing for a surface: the Direct3D surfaces hand these
// out and take them back with DeleteDC.
HDC CreateSurfaceDC();

// Live device contexts and bitmaps (tests: nothing leaks).
int LiveObjectCount();

} // namespace platform::gdi
