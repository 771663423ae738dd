#include "tools/imageserver/PictureReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>

namespace {

// Larger files are refused unread: a folder anyone can drop files into must
// not exhaust the server's memory. The decoders refuse images whose header
// claims more than the budget allows before they allocate anything.
constexpr off_t kMaxFileBytes = 64L * 1024 * 1024;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads up to `size` bytes; fewer only at the end of the file.
bool ReadUpTo(int fd, std::uint8_t* into, std::size_t size, std::size_t* got, std::string* error)
{
    *got = 0;
    while (*got < size) {
        const ssize_t n = read(fd, into + *got, size - *got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        *got += static_cast<std::size_t>(n);
    }
    return true;
}

// The file is opened without blocking, so that a FIFO or a device swapped in
// for a picture cannot hold the open, and it is checked on the descriptor
// itself, so that what was checked is what is read.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error, bool* passing)
{
    const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        *passing = errno == EMFILE || errno == ENFILE || errno == ENOMEM;
        *error = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(file.get(), &info) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = "not a regular file";
        return false;
    }
    if (info.st_size > kMaxFileBytes) {
        *error = "file larger than " + std::to_string(kMaxFileBytes / (1024 * 1024)) + " MB";
        return false;
    }
    // One byte more than the size tells a file that grew since.
    bytes->resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t got = 0;
    if (!ReadUpTo(file.get(), bytes->data(), bytes->size(), &got, error))
        return false;
    if (got != static_cast<std::size_t>(info.st_size)) {
        *error = "the file changed while it was read";
        return false;
    }
    bytes->resize(got);
    return true;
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
