#include "tools/imageserver/PictureReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <memory>

namespace {

// Larger files are refused unread: a folder anyone can drop files into must
// not exhaust the server's memory. The decoders refuse images whose header
// claims more than they allow before they allocate anything.
constexpr long kMaxFileBytes = 64L * 1024 * 1024;

bool ReadFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        *error = std::strerror(errno);
        return false;
    }
    long size = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0)
        size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        *error = "cannot tell the file's size";
        return false;
    }
    if (size > kMaxFileBytes) {
        *error = "file larger than " + std::to_string(kMaxFileBytes / (1024 * 1024)) + " MB";
        return false;
    }
    bytes->resize(static_cast<std::size_t>(size));
    if (std::fread(bytes->data(), 1, bytes->size(), file.get()) != bytes->size()) {
        *error = "cannot read the file";
        return false;
    }
    return true;
}

} // namespace

bool DecodeImageFile(const std::string& path, platform::image::Image* image, platform::image::Notes* notes)
{
    using platform::image::FileFormat;
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, &bytes, &notes->error))
        return false;
    // A photograph need not be decoded at full size for a 128-pixel picture.
    if (platform::image::DetectFormat(bytes.data(), bytes.size()) == FileFormat::Jpeg)
        return platform::image::DecodeJpeg(bytes.data(), bytes.size(), image, notes, kPictureSide);
    return platform::image::DecodeImage(bytes.data(), bytes.size(), image, nullptr, notes);
}

std::vector<std::uint8_t> ToPicture(const platform::image::Image& image)
{
    std::vector<std::uint8_t> picture(kPictureSide * kPictureSide * 3);
    const int side = std::min(image.width, image.height);
    const int left = (image.width - side) / 2;
    const int top = (image.height - side) / 2;
    // Source span [first, end) of picture index i along one axis.
    auto span = [side](int i, int* first, int* end) {
        *first = i * side / kPictureSide;
        *end = std::max(*first + 1, (i + 1) * side / kPictureSide);
    };
    for (int y = 0; y < kPictureSide; ++y) {
        int y0, y1;
        span(y, &y0, &y1);
        for (int x = 0; x < kPictureSide; ++x) {
            int x0, x1;
            span(x, &x0, &x1);
            std::uint32_t sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint32_t* row = image.pixels.data() + static_cast<std::size_t>(top + sy) * image.width + left;
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += (row[sx] >> (16 - 8 * c)) & 0xFF;
            }
            const std::uint32_t count = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 3; ++c)
                picture[(y * kPictureSide + x) * 3 + c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return picture;
}
