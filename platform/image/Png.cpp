// PNG through libpng's simplified reader, which converts every colour type
// and depth to 8-bit BGRA (A8R8G8B8 in memory on this byte order).
#include <png.h>

#include <cstring>
#include <new>
#include <string>

#include "platform/image/Image.h"

namespace platform::image {
namespace {

// Deflate expands at most 1032 times; an image whose rows (at the smallest
// depth, one bit a pixel) need more than that could not come from this many
// bytes, so its header lies and nothing is allocated for it.
bool FitsTheFile(png_uint_32 width, png_uint_32 height, std::size_t fileSize)
{
    const std::uint64_t leastRowBytes = 1 + (static_cast<std::uint64_t>(width) + 7) / 8;
    return leastRowBytes * height <= static_cast<std::uint64_t>(fileSize) * 1032;
}

// The simplified reader keeps its last warning in the image record instead
// of printing it.
void KeepWarning(const png_image& png, Notes* notes)
{
    if (notes && (png.warning_or_error & PNG_IMAGE_WARNING) != 0)
        notes->warnings = png.message;
}

} // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, Image* out, Notes* notes, const Budget* budget)
{
    if (!data || !out)
        return Refuse(notes, "no data");
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
        return Refuse(notes, png.message);
    // The header's size is checked before anything is allocated for the pixels.
    if (png.width == 0 || png.height == 0 || png.width > kMaxImageSide || png.height > kMaxImageSide ||
        !FitsTheFile(png.width, png.height, size)) {
        const std::string why = "PNG of " + std::to_string(png.width) + " x " + std::to_string(png.height) +
                                " pixels is empty, too large or larger than its file can hold";
        png_image_free(&png);
        return Refuse(notes, why);
    }
    // The pixels, and the samples as the file holds them, at 8 or 16 bits each.
    const std::uint64_t pixels = static_cast<std::uint64_t>(png.width) * png.height;
    if (const std::uint64_t bytes = pixels * (4 + PNG_IMAGE_PIXEL_SIZE(png.format)); !FitsMemory(budget, bytes)) {
        png_image_free(&png);
        return RefuseOverMemory(notes, "PNG", png.width, png.height, bytes, *budget);
    }
    const bool hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_BGRA;
    try {
        out->pixels.assign(static_cast<std::size_t>(png.width) * png.height, 0);
    } catch (const std::bad_alloc&) {
        png_image_free(&png);
        return Refuse(notes, "out of memory");
    }
    const bool read = png_image_finish_read(&png, nullptr, out->pixels.data(), 0, nullptr) != 0;
    // finish_read lets the reader go itself; freeing again is harmless and
    // covers a version that would not.
    png_image_free(&png);
    if (!read) {
        out->pixels.clear();
        return Refuse(notes, png.message);
    }
    KeepWarning(png, notes);
    out->width = static_cast<int>(png.width);
    out->height = static_cast<int>(png.height);
    out->hasAlpha = hasAlpha;
    return true;
}

} // namespace platform::image
