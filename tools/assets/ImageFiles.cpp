/*
 * Writes a picture to disk as PNG through libpng, or as BMP byte by byte. Both writers take 8-bit
 * pixels from the image, open the file through one owning handle that closes it on each return
 * path, and answer false when it cannot be opened.
 */
#include "ImageFiles.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File OpenForWriting(const std::string& path)
{
    // unique_ptr skips its deleter for null, so a failed fopen never reaches fclose.
    return File(std::fopen(path.c_str(), "wb"), &std::fclose);
}

// Low byte first whatever the host's byte order: 54 in four bytes becomes 36 00 00 00 in hex.
void PutLe(std::FILE* f, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), f);
}

} // namespace

bool WritePng(const std::string& path, const Image& image)
{
    File file = OpenForWriting(path);
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Also covers a failed write struct, as info is then null too.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // The pixels and row pointers are built before setjmp, so a jump back does not skip their
    // destructors. The rows point into pixels, which must live until the write ends.
    std::vector<uint8_t> pixels = image.Rgba8();
    std::vector<png_bytep> rows(image.Height());
    for (int y = 0; y < image.Height(); ++y)
        rows[y] = &pixels[y * image.Width() * 4];
    // libpng reports errors by jumping back here, so this must precede the calls that write.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, image.Width(), image.Height(), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WriteBmp(const std::string& path, const Image& image)
{
    File file = OpenForWriting(path);
    if (!file)
        return false;
    const int w = image.Width();
    const int h = image.Height();
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 and takes 16.
    const int stride = (w * 3 + 3) & ~3;
    const uint32_t dataSize = static_cast<uint32_t>(stride * h);
    std::FILE* f = file.get();
    std::fputs("BM", f);
    // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
    // pixels.
    PutLe(f, 54 + dataSize, 4);
    PutLe(f, 0, 4);
    PutLe(f, 54, 4);
    PutLe(f, 40, 4);
    PutLe(f, static_cast<uint32_t>(w), 4);
    PutLe(f, static_cast<uint32_t>(h), 4);
    PutLe(f, 1, 2);
    PutLe(f, 24, 2);
    PutLe(f, 0, 4);
    PutLe(f, dataSize, 4);
    PutLe(f, 2835, 4);
    PutLe(f, 2835, 4);
    PutLe(f, 0, 4);
    PutLe(f, 0, 4);
    const std::vector<uint8_t> rgb = image.Rgb8();
    // A positive height in the header means the bottom row comes first.
    for (int y = h - 1; y >= 0; --y) {
        const uint8_t* row = &rgb[y * w * 3];
        for (int x = 0; x < w; ++x) {
            // BMP stores blue, green, red.
            std::fputc(row[x * 3 + 2], f);
            std::fputc(row[x * 3 + 1], f);
            std::fputc(row[x * 3 + 0], f);
        }
        for (int pad = w * 3; pad < stride; ++pad)
            std::fputc(0, f);
    }
    return std::ferror(f) == 0;
}
