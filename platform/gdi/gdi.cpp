/*
 * Keeps two tables that own the device context and bitmap records, each record keyed by its own
 * address, which also serves as the handle. Calls look a handle up there before touching its
 * record, so an unknown or null one ends in null or FALSE, except where a null device context is
 * allowed. A selection is recorded on both sides, the context naming its bitmap and the bitmap its
 * context, and SelectObject and DeleteDC change the two together.
 */
#include "platform/gdi.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct BitmapRecord {
    // CreateDIBSection hands out the address of this block, so it must not be resized while the
    // bitmap lives.
    std::vector<std::uint8_t> bits;
    HDC selectedInto = nullptr;
};

struct DeviceContextRecord {
    HBITMAP selected = nullptr;
};

namespace {

// Sizes a DIB section may take: the canvases the system makes are small, and
// a header from elsewhere must not make us allocate without bound.
constexpr LONG kMaxDibSide = 8192;

// Handles are checked against these tables, so a stale or foreign handle
// fails the call instead of being followed.
std::unordered_map<HDC, std::unique_ptr<DeviceContextRecord>>& Contexts()
{
    // Allocated once and never freed, so the table can still be used while other static objects
    // are destroyed at exit.
    static auto* contexts = new std::unordered_map<HDC, std::unique_ptr<DeviceContextRecord>>;
    return *contexts;
}

std::unordered_map<HBITMAP, std::unique_ptr<BitmapRecord>>& Bitmaps()
{
    static auto* bitmaps = new std::unordered_map<HBITMAP, std::unique_ptr<BitmapRecord>>;
    return *bitmaps;
}

DeviceContextRecord* FindContext(HDC dc)
{
    auto found = Contexts().find(dc);
    return found == Contexts().end() ? nullptr : found->second.get();
}

BitmapRecord* FindBitmap(HBITMAP bitmap)
{
    auto found = Bitmaps().find(bitmap);
    return found == Bitmaps().end() ? nullptr : found->second.get();
}

HDC NewContext()
{
    auto record = std::make_unique<DeviceContextRecord>();
    HDC dc = record.get();
    Contexts().emplace(dc, std::move(record));
    return dc;
}

// Row length in bytes, padded to four as DIB rows are; 0 for a depth we do not make.
std::size_t DibStride(LONG width, WORD bitCount)
{
    if (bitCount != 16 && bitCount != 24 && bitCount != 32)
        return 0;
    // Rounds up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which take 3 words or 12
    // bytes.
    return (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
}

} // namespace

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    // Cleared before any check, so a refused call leaves the caller a null pointer.
    if (bits)
        *bits = nullptr;
    if ((dc && !FindContext(dc)) || !info || usage != DIB_RGB_COLORS || section)
        return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // The sign gives only the row order, so a height of -480 allocates 480 rows.
    LONG height = header.biHeight < 0 ? -static_cast<long long>(header.biHeight) : header.biHeight;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biCompression != BI_RGB ||
        header.biWidth <= 0 || header.biWidth > kMaxDibSide || height <= 0 || height > kMaxDibSide)
        return nullptr;
    std::size_t stride = DibStride(header.biWidth, header.biBitCount);
    if (stride == 0)
        return nullptr;
    auto record = std::make_unique<BitmapRecord>();
    record->bits.assign(stride * static_cast<std::size_t>(height), 0);
    HBITMAP bitmap = record.get();
    if (bits)
        *bits = record->bits.data();
    Bitmaps().emplace(bitmap, std::move(record));
    return bitmap;
}

HDC CreateCompatibleDC(HDC dc)
{
    if (dc && !FindContext(dc))
        return nullptr;
    return NewContext();
}

HBITMAP SelectObject(HDC dc, HBITMAP bitmap)
{
    DeviceContextRecord* context = FindContext(dc);
    BitmapRecord* record = FindBitmap(bitmap);
    if (!context || !record || (record->selectedInto && record->selectedInto != dc))
        return nullptr;
    HBITMAP previous = context->selected;
    // The old bitmap is released before the new one is marked; selecting the same bitmap again
    // therefore ends with its link set.
    if (BitmapRecord* old = FindBitmap(previous))
        old->selectedInto = nullptr;
    context->selected = bitmap;
    record->selectedInto = dc;
    return previous;
}

BOOL DeleteDC(HDC dc)
{
    DeviceContextRecord* context = FindContext(dc);
    if (!context)
        return FALSE;
    // Without this the bitmap would still name the erased context, and DeleteObject would keep
    // refusing it.
    if (BitmapRecord* selected = FindBitmap(context->selected))
        selected->selectedInto = nullptr;
    Contexts().erase(dc);
    return TRUE;
}

BOOL DeleteObject(HBITMAP bitmap)
{
    BitmapRecord* record = FindBitmap(bitmap);
    if (!record || record->selectedInto)
        return FALSE;
    Bitmaps().erase(bitmap);
    return TRUE;
}

namespace platform::gdi {

HDC CreateSurfaceDC()
{
    return NewContext();
}

int LiveObjectCount()
{
    return static_cast<int>(Contexts().size() + Bitmaps().size());
}

} // namespace platform::gdi
