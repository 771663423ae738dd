/*
 * Writes a frame one row at a time: WritePng checks its arguments, opens the file and owns the row
 * buffer, which Encode refills and hands to libpng for each row. Success needs both the encoding
 * and the close to succeed.
 */
#include "platform/render/PngFile.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace platform::render {

namespace {

struct File {
    std::FILE* f;
    ~File() {
        if (f) std::fclose(f);
    }
};

// libpng reports errors by long jump; everything that must be undone on
// that path lives outside this function.
bool Encode(std::FILE* f, const std::uint32_t* pixels, int width, int height, int pitchBytes, std::vector<png_byte>& row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first; a later libpng error lands here again with a nonzero value.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    // Speed over size: a frame is written every 50 ms while dumping.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const auto* base = reinterpret_cast<const std::uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        // The pitch counts bytes, so the row offset is added before the cast.
        const auto* src = reinterpret_cast<const std::uint32_t*>(base + static_cast<std::size_t>(y) * pitchBytes);
        for (int x = 0; x < width; ++x) {
            // The casts keep the low 8 bits: 0xFF123456 gives 12, 34, 56 in hex, and the top byte
            // is dropped.
            row[3 * x] = static_cast<png_byte>(src[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height, int pitchBytes) {
    if (!pixels || width <= 0 || height <= 0) return false;
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    File file{std::fopen(path.c_str(), "wb")};
    if (!file.f) return false;
    bool ok = Encode(file.f, pixels, width, height, pitchBytes, row);
    // Closing flushes buffered data, so a full disk may show only here; it comes first so that it
    // runs even when encoding failed.
    ok = std::fclose(file.f) == 0 && ok;
    // Keeps ~File from closing it twice.
    file.f = nullptr;
    return ok;
}

} // namespace platform::render
