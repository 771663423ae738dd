/*
 * Makes JPEG data in memory with libjpeg, pulling the picture from a callback one row at a time,
 * and can lengthen a finished file by copying its last scan. The second step works on the bytes
 * alone, without decoding them.
 */
#include "tests/support/JpegWriter.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace testsupport {

std::vector<std::uint8_t> EncodeJpeg(int width, int height, int quality,
                                     const std::function<void(int y, std::uint8_t* rgb)>& row, bool progressive)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * 3);
    // jpeg_write_scanlines advances next_scanline, so the library's own counter drives the loop
    // and numbers the rows from 0.
    while (info.next_scanline < info.image_height) {
        row(static_cast<int>(info.next_scanline), pixels.data());
        JSAMPROW rows[1] = {pixels.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The memory destination allocates this buffer with malloc and leaves it to the caller, hence
    // the copy and the free.
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

std::vector<std::uint8_t> RepeatLastScan(const std::vector<std::uint8_t>& jpeg, int times)
{
    // The last start-of-scan marker; the file ends with the end-of-image one.
    std::size_t last = 0;
    // Later matches overwrite earlier ones. Compressed data does not imitate the marker, since a
    // 0xFF byte there is followed by a stuffed zero.
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            last = i;
    // Drops the two-byte end marker, so the input must end with it. A last scan of 100 bytes
    // repeated 3 times adds 300 bytes, and the marker is put back once.
    const std::size_t end = jpeg.size() - 2;
    std::vector<std::uint8_t> repeated(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    for (int i = 0; i < times; ++i)
        repeated.insert(repeated.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(last),
                        jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    repeated.insert(repeated.end(), {0xFF, 0xD9});
    return repeated;
}

} // namespace testsupport
