#include "tools/imageserver/PictureReader.h"

#include <algorithm>
#include <cerrno>

#include "platform/files.h"

namespace {

// Larger files are refused unread: a folder anyone can drop files into must
// not exhaust the server's memory. The decoders refuse images whose header
// claims more than the budget allows before they allocate anything.
constexpr std::size_t kMaxFileBytes = 64L * 1024 * 1024;

// The file is read whole, as a regular file of at most kMaxFileBytes; a
// failure for want of descriptors or memory may pass by the picture's next turn.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error, bool* passing)
{
    if (platform::ReadRegularFile(path, kMaxFileBytes, bytes, error))
        return true;
    *passing = errno == EMFILE || errno == ENFILE || errno == ENOMEM;
    return false;
}

} // namespace

platform::image::Budget PictureBudget(const std::atomic<bool>* cancel)
{
    platform::image::Budget budget;
    budget.memoryBytes = kDecodeMemoryBytes;
    budget.progressiveScans = kDecodeScans;
    budget.milliseconds = kDecodeMilliseconds;
    budget.cancel = cancel;
    return budget;
}

bool DecodeImageFile(const std::string& path, platform::image::Image* image, platform::image::Notes* notes,
                     const platform::image::Budget* budget, bool* passing)
{
    bool readFailureWillPass = false;
    std::vector<std::uint8_t> bytes;
    const bool read = ReadFile(path, &bytes, &notes->error, &readFailureWillPass);
    if (passing)
        *passing = readFailureWillPass;
    if (!read)
        return false;
    // A photograph need not be decoded at full size for a 128-pixel picture.
    return platform::image::DecodeImage(bytes.data(), bytes.size(), image, nullptr, notes, kPictureSide, budget);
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
