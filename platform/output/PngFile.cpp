#include "platform/output/PngFile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform::render {

// Level 1 with the Sub filter alone: a third of the time of level 3 with the
// adaptive filters, for files under a tenth larger.
const PngSettings kFramePng = {1, PNG_FILTER_SUB};

namespace {

// libpng's own handlers print to standard error; ours keep the message for
// the one line the caller writes, and the warnings (never about our own
// well-formed frames) are dropped.
void OnPngError(png_structp png, png_const_charp message)
{
    if (auto* error = static_cast<std::string*>(png_get_error_ptr(png)))
        *error = message;
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void AppendToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// Nothing that owns memory may live in this function's frame: libpng
// leaves it by a long jump when it fails.
bool EncodeRows(png_structp png, png_infop info, const std::uint32_t* pixels, int width, int height, int pitchBytes,
                const PngSettings& settings, png_byte* row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_compression_level(png, settings.level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filters);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const auto* base = reinterpret_cast<const std::uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(base + static_cast<std::size_t>(y) * pitchBytes);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<png_byte>(src[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool EncodePng(const std::uint32_t* pixels, int width, int height, int pitchBytes, const PngSettings& settings,
               std::vector<std::uint8_t>* png, std::string* error)
{
    png->clear();
    if (!pixels || width <= 0 || height <= 0) {
        *error = "no picture";
        return false;
    }
    // Room for a frame that does not compress at all, so that the writer
    // never has to grow the buffer from inside libpng.
    const std::size_t raw = static_cast<std::size_t>(width) * 3 + 1;
    png->reserve(raw * static_cast<std::size_t>(height) * 101 / 100 + 4096);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, OnPngError, OnPngWarning);
    if (!writer) {
        *error = "libpng cannot start";
        return false;
    }
    png_infop info = png_create_info_struct(writer);
    png_set_write_fn(writer, png, AppendToVector, NoFlush);
    const bool encoded = info && EncodeRows(writer, info, pixels, width, height, pitchBytes, settings, row.data());
    png_destroy_write_struct(&writer, &info);
    return encoded;
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* reason)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *reason = std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = written ? 0 : errno;
    // A full disk often shows only when the buffered rest is flushed.
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        *reason = std::strerror(error != 0 ? error : EIO);
    return written;
}

bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height, int pitchBytes,
              std::string* reason)
{
    std::vector<std::uint8_t> png;
    std::string problem;
    const bool ok =
        EncodePng(pixels, width, height, pitchBytes, kFramePng, &png, &problem) && WriteWholeFile(path, png, &problem);
    if (!ok && reason)
        *reason = problem;
    return ok;
}

} // namespace platform::render
