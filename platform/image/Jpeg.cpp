// JPEG through libjpeg, from memory, to A8R8G8B8. Its errors end the decode
// by a jump back here; its warnings are kept, never printed. A budget is kept
// by libjpeg's progress monitor (scans, time, a stop asked for) and its
// memory limit, which makes it refuse buffers beyond the limit.
#include <csetjmp>
#include <cstdio>
#include <ctime>
#include <jpeglib.h>
#include <jerror.h>

#include <new>
#include <string>

#include "platform/image/Image.h"

namespace platform::image {
namespace {

// The error manager comes first, so that libjpeg's pointer to it is a
// pointer to the whole.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
    Notes* notes;
    const Budget* budget;
    jpeg_progress_mgr progress;
    std::uint64_t startedMs;
};

std::uint64_t MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

// Ends the decode with the reason already in `errors.message`. Nothing with
// a destructor may be alive here: the jump would skip it.
[[noreturn]] void Escape(JpegErrors& errors)
{
    std::longjmp(errors.escape, 1);
}

void OnError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->escape, 1);
}

// libjpeg calls this between rows and between scans, so that a decode over
// budget ends within a row of the image.
void OnProgress(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    const Budget& budget = *errors->budget;
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (budget.cancel && budget.cancel->load(std::memory_order_relaxed)) {
        std::snprintf(errors->message, sizeof errors->message, "decoding stopped");
        Escape(*errors);
    }
    if (budget.progressiveScans > 0 && decompress->input_scan_number > budget.progressiveScans) {
        std::snprintf(errors->message, sizeof errors->message, "JPEG of more than %d scans", budget.progressiveScans);
        Escape(*errors);
    }
    if (budget.milliseconds > 0 && MonotonicMs() - errors->startedMs > budget.milliseconds) {
        std::snprintf(errors->message, sizeof errors->message, "JPEG takes longer than %u ms to decode",
                      static_cast<unsigned>(budget.milliseconds));
        Escape(*errors);
    }
}

// What a progressive (or multi-scan) image keeps while its scans come in:
// every coefficient of every component, at full size whatever the scaling.
std::uint64_t CoefficientBytes(const jpeg_decompress_struct& info)
{
    if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&info)))
        return 0;
    std::uint64_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c)
        bytes += static_cast<std::uint64_t>(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks *
                 sizeof(JBLOCK);
    return bytes;
}

// Level -1 is a warning about damaged data; higher levels are trace output.
void OnMessage(j_common_ptr info, int level)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (level >= 0 || !errors->notes)
        return;
    if (info->err->msg_code == JWRN_JPEG_EOF)
        errors->notes->truncated = true;
    if (!errors->notes->warnings.empty())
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
    if (const Budget* budget = errors.budget) {
        const std::uint64_t bytes =
            static_cast<std::uint64_t>(info.output_width) * info.output_height * 4 + CoefficientBytes(info);
        if (!FitsMemory(budget, bytes)) {
            jpeg_destroy_decompress(&info);
            return RefuseOverMemory(errors.notes, "JPEG", info.image_width, info.image_height, bytes, *budget);
        }
        info.mem->max_memory_to_use = static_cast<long>(budget->memoryBytes);
        info.progress = &errors.progress;
    }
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

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Image* out, Notes* notes, int leastSide,
                const Budget* budget)
{
    if (!data || !out || size == 0)
        return Refuse(notes, "no data");
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    errors.notes = notes;
    errors.budget = budget;
    errors.progress.progress_monitor = OnProgress;
    errors.startedMs = MonotonicMs();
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
