/*
 * Decodes generated pictures under a budget of scans, memory or time, or with a cancel flag, and
 * checks both the result and the message. What a budget refuses is also decoded without it, or
 * with the flag cleared, to show that the file itself is good. The pictures are made in memory by
 * the helpers at the top, and DecodeWithin is the one way from there to the decoder.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/image/Image.h"
#include "tests/support/GraphicsSupport.h"
#include "tests/support/JpegWriter.h"

namespace {

using platform::image::Budget;
using platform::image::Image;
using platform::image::Notes;

constexpr std::size_t kMegabyte = 1024 * 1024;

// The casts keep the low eight bits, so red and green start again every 256 pixels. The side can
// therefore be larger than a byte can count.
std::vector<std::uint8_t> Gradient(int side, bool progressive)
{
    return testsupport::EncodeJpeg(
        side, side, 80,
        [side](int y, std::uint8_t* rgb) {
            for (int x = 0; x < side; ++x) {
                rgb[x * 3] = static_cast<std::uint8_t>(x);
                rgb[x * 3 + 1] = static_cast<std::uint8_t>(y);
                rgb[x * 3 + 2] = static_cast<std::uint8_t>(x ^ y);
            }
        },
        progressive);
}

// A grey RGBA PNG at 8 or 16 bits a sample.
std::vector<std::uint8_t> GreyPng(int side, bool sixteenBits)
{
    png_image png{};
    // libpng refuses the structure unless its version is set first.
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(side);
    png.height = static_cast<png_uint_32>(side);
    // The linear format takes 16-bit samples, which doubles the bytes for each pixel from 4 to 8.
    png.format = sixteenBits ? PNG_FORMAT_LINEAR_RGB_ALPHA : PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE counts bytes, whatever the sample size. Filling them with 0x80 makes each
    // sample 0x80, or 0x8080 at 16 bits.
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png), 0x80);
    png_alloc_size_t size = 0;
    // Without a buffer the call only reports the size needed. The second call writes the file, and
    // the vector is then cut to the length really used.
    EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr));
    std::vector<std::uint8_t> file(size);
    EXPECT_TRUE(png_image_write_to_memory(&png, file.data(), &size, 0, pixels.data(), 0, nullptr));
    file.resize(size);
    return file;
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

struct Outcome {
    bool decoded;
    Notes notes;
};

// A null budget sets no limits. The picture is thrown away, as these tests look only at the result
// and the notes.
Outcome DecodeWithin(const std::vector<std::uint8_t>& file, const Budget* budget, int leastSide = 0)
{
    Image image;
    Notes notes;
    const bool decoded =
        platform::image::DecodeImage(file.data(), file.size(), &image, nullptr, &notes, leastSide, budget);
    return Outcome{decoded, notes};
}

} // namespace

TEST(ImageBudgetTest, AJpegWithMoreScansThanTheBudgetIsRefused)
{
    const std::vector<std::uint8_t> progressive = Gradient(256, true);
    // The last scan is repeated until the file has more scans than the 100 allowed, while the
    // picture it describes stays decodable.
    const std::vector<std::uint8_t> repeated = testsupport::RepeatLastScan(progressive, 200);
    Budget budget;
    budget.progressiveScans = 100;
    EXPECT_TRUE(DecodeWithin(progressive, &budget).decoded) << "a real progressive file has about ten scans";
    const Outcome refused = DecodeWithin(repeated, &budget);
    EXPECT_FALSE(refused.decoded);
    EXPECT_EQ(refused.notes.error, "JPEG of more than 100 scans");
    EXPECT_TRUE(DecodeWithin(repeated, nullptr).decoded) << "the limit is the budget's, not the decoder's";
}

TEST(ImageBudgetTest, TheMemoryBudgetCountsThePixelsTheBuffersAndAPngsBitDepth)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        int leastSide;
        bool fits;
    };
    // At four bytes a pixel, the 8-bit PNG needs 4 + 4 = 8 MB and fits into 10 MB, while the
    // 16-bit one needs 4 + 8 = 12 MB. The baseline JPEG ends as 256 x 256 pixels, a quarter of a
    // megabyte. The bitmap's 1800 x 1800 pixels alone take 12,960,000 bytes, over the 10,485,760
    // allowed.
    const Case cases[] = {
        // 4 MB of pixels and 4 MB of samples.
        {"8-bit PNG", GreyPng(1024, false), 0, true},
        // The same pixels from 8 MB of samples.
        {"16-bit PNG", GreyPng(1024, true), 0, false},
        // Shrunk to 256 x 256 while decoding, with nothing kept between scans.
        {"baseline JPEG", Gradient(2048, false), 128, true},
        // Shrunk all the same, but every coefficient is kept for the scans to come: 12 MB.
        {"progressive JPEG", Gradient(2048, true), 128, false},
        {"bitmap", Bytes(graphicstest::Bmp24(1800, 1800, [](int, int) { return 0x404040u; })), 0, false},
    };
    Budget budget;
    budget.memoryBytes = 10 * kMegabyte;
    for (const Case& c : cases) {
        const Outcome outcome = DecodeWithin(c.file, &budget, c.leastSide);
        EXPECT_EQ(outcome.decoded, c.fits) << c.what << ": " << outcome.notes.error;
        if (!c.fits) {
            // The amount needed differs from case to case, so only the fixed part of the message
            // is looked for.
            EXPECT_NE(outcome.notes.error.find("MB to decode, over its budget of 10 MB"), std::string::npos)
                << c.what << ": " << outcome.notes.error;
        }
        // The same file must decode without a budget, so a refusal above can come only from the
        // budget.
        EXPECT_TRUE(DecodeWithin(c.file, nullptr, c.leastSide).decoded) << c.what << " without a budget";
    }
}

TEST(ImageBudgetTest, AJpegDecodeEndsWhenItsTimeIsUpOrWhenAskedTo)
{
    const std::vector<std::uint8_t> large = Gradient(2048, false);
    Budget timed;
    // One millisecond is far too short for four million pixels, so the decoder has to notice the
    // time while it works.
    timed.milliseconds = 1;
    const Outcome late = DecodeWithin(large, &timed);
    EXPECT_FALSE(late.decoded);
    EXPECT_EQ(late.notes.error, "JPEG takes longer than 1 ms to decode");

    // Set before decoding starts, so the test doesn't depend on when another thread would raise
    // it.
    std::atomic<bool> stop{true};
    Budget stopped;
    stopped.cancel = &stop;
    const Outcome cancelled = DecodeWithin(large, &stopped);
    EXPECT_FALSE(cancelled.decoded);
    EXPECT_EQ(cancelled.notes.error, "decoding stopped");
    // The budget holds a pointer to the flag, so clearing the flag is enough to use the same
    // budget again. The flag must live as long as the budget is in use.
    stop = false;
    EXPECT_TRUE(DecodeWithin(large, &stopped).decoded);
}

TEST(ImageBudgetTest, AJpegCutShortDecodesButSaysItIsTruncated)
{
    const std::vector<std::uint8_t> whole = Gradient(256, false);
    // The first half still holds the headers, so the size is known and a picture can be made. The
    // missing rest is reported in the notes, not as a failure.
    const std::vector<std::uint8_t> half(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    const Outcome complete = DecodeWithin(whole, nullptr);
    ASSERT_TRUE(complete.decoded);
    EXPECT_FALSE(complete.notes.truncated);
    const Outcome cut = DecodeWithin(half, nullptr);
    ASSERT_TRUE(cut.decoded) << cut.notes.error;
    EXPECT_TRUE(cut.notes.truncated);
}
