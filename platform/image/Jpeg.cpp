// JPEG through libjpeg, from memory, to A8R8G8B8. Its errors end the decode
// by a jump back here; its warnings are kept, never printed.
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <new>
#include <string>

#include "platform/image/Image.h"

namespace platform::image {
namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
    Notes* notes;
};

void OnError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->escape, 1);
}

// Level -1 is a warning about damaged data; higher levels are trace output.
void OnMessage(j_common_ptr info, int level)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (level >= 0 || !errors->notes || !errors->notes->warnings.empty())
        return;
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    errors->notes->warnings = text;
}

// The largest power-of-two shrink (libjpeg goes down to 1/8) that keeps both
// sides at `leastSide` or more.
unsigned ShrinkFor(JDIMENSION width, JDIMENSION height, int leastSide)
{
    unsigned denominator = 1;
    if (leastSide <= 0)
        return denominator;
    const JDIMENSION shorter = width < height ? width : height;
    while (denominator < 8 && shorter / (denominator * 2) >= static_cast<JDIMENSION>(leastSide))
        denominator *= 2;
    return denominator;
}

void ToArgb(const std::uint8_t* rgb, std::uint32_t* argb, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; ++x)
        argb[x] = 0xFF000000u | (static_cast<std::uint32_t>(rgb[x * 3]) << 16) |
                  (static_cast<std::uint32_t>(rgb[x * 3 + 1]) << 8) | rgb[x * 3 + 2];
}

// Nothing with a destructor is made between setjmp and the decoder's calls;
// the buffers are sized before the jump can come back through them. `row` is
// one RGB row, sized here from the header.
bool Decode(jpeg_decompress_struct& info, JpegErrors& errors, const std::uint8_t* data, std::size_t size,
            Image* out, int leastSide, std::vector<std::uint8_t>& row)
{
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        return Refuse(errors.notes, errors.message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxImageSide ||
        info.image_height > kMaxImageSide) {
        jpeg_destroy_decompress(&info);
        return Refuse(errors.notes, "JPEG of " + std::to_string(info.image_width) + " x " +
                                        std::to_string(info.image_height) + " pixels is empty or too large");
    }
    info.out_color_space = JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = ShrinkFor(info.image_width, info.image_height, leastSide);
    jpeg_calc_output_dimensions(&info);
    row.resize(static_cast<std::size_t>(info.output_width) * 3);
    out->pixels.assign(static_cast<std::size_t>(info.output_width) * info.output_height, 0);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        const JDIMENSION y = info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
        ToArgb(row.data(), &out->pixels[static_cast<std::size_t>(y) * info.output_width], info.output_width);
    }
    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Image* out, Notes* notes, int leastSide)
{
    if (!data || !out || size == 0)
        return Refuse(notes, "no data");
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    errors.notes = notes;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnError;
    errors.manager.emit_message = OnMessage;
    std::vector<std::uint8_t> row;
    bool decoded = false;
    try {
        decoded = Decode(info, errors, data, size, out, leastSide, row);
    } catch (const std::bad_alloc&) {
        jpeg_destroy_decompress(&info);
        Refuse(notes, "out of memory");
    }
    if (!decoded) {
        out->pixels.clear();
        out->width = out->height = 0;
        return false;
    }
    out->hasAlpha = false;
    return true;
}

} // namespace platform::image
