/*
 * Checks a rendered picture against a stored PNG, pixel for pixel, or writes the stored one anew
 * when the environment asks for it. MatchGolden makes that choice; it reads the stored file
 * through ReadPng, which leaves the decoding to Decode. Files are read into one form, 0xFF in the
 * top byte over red, green and blue, and the top byte takes no part in the comparison.
 */
#include "tests/support/GoldenImage.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/output/PngFile.h"

namespace rendertest {

namespace {

std::string GoldenPath(const std::string& name)
{
    return std::string(QUORIN_SOURCE_DIR) + "/tests/platform/render/golden/" + name + ".png";
}

bool Decode(std::FILE* f, Image& image)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this setjmp, so a damaged file ends here, however
    // far the decoding got.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // These bring palette, grey, 16-bit and alpha pictures to three bytes a pixel, which the 3 * x
    // below relies on. png_read_update_info has to follow them, so that the row size is that of
    // the converted rows.
    png_set_strip_16(png);
    png_set_palette_to_rgb(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_read_update_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    for (int y = 0; y < image.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < image.width; ++x)
            image.pixels[y * image.width + x] = 0xFF000000u | row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2];
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool ReadPng(const std::string& path, Image& image)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bool ok = Decode(f, image);
    std::fclose(f);
    return ok;
}

std::string MatchGolden(const std::string& name, const Image& image)
{
    std::string path = GoldenPath(name);
    if (std::getenv("QUORIN_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return platform::render::WritePng(path, image.pixels.data(), image.width, image.height, image.width * 4)
                   ? ""
                   : "cannot write " + path;
    }
    Image stored;
    if (!ReadPng(path, stored))
        return "no stored picture " + path + " (run with QUORIN_UPDATE_GOLDEN=1)";
    if (stored.width != image.width || stored.height != image.height)
        return "size differs from " + path;
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * image.width + x;
            if ((stored.pixels[i] ^ image.pixels[i]) & 0x00FFFFFFu) {
                // Rows are scanned from the top, so the position kept is the topmost difference,
                // and the leftmost in its row.
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
    if (differing == 0)
        return "";
    std::ostringstream out;
    out << differing << " pixels differ from " << path << ", the first at (" << firstX << ", " << firstY << ")";
    return out.str();
}

} // namespace rendertest
