/*
 * Checks how image files become the fixed-size RGB pictures the server works with. Most tests
 * paint an image in two colours, write it as PNG, JPEG or BMP into a temporary folder, decode it
 * with DecodeImageFile and pass the result to ToPicture. Because each half has its own colour,
 * wrong scaling or cropping shows up as a border in the wrong column or row. The refusal tests
 * look instead at the return value and at the reason left in the notes.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <png.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>

#include "tests/support/JpegWriter.h"
#include "tools/imageserver/PictureReader.h"

namespace {

using platform::image::Image;

// Packs the three bytes under a full alpha byte: kRed, {250, 10, 20}, becomes 0xFFFA0A14.
std::uint32_t Argb(const std::uint8_t colour[3])
{
    return 0xFF000000u | (colour[0] << 16) | (colour[1] << 8) | colour[2];
}

// Left half one colour, right half another (or top and bottom when tall).
Image TwoColours(int width, int height, const std::uint8_t first[3], const std::uint8_t second[3])
{
    Image image{width, height, false, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A square image counts as wide and splits left and right, which the 2 x 2 case relies
            // on. With an odd side the middle column or row takes the second colour.
            const bool firstHalf = width >= height ? x < width / 2 : y < height / 2;
            image.pixels[static_cast<std::size_t>(y) * width + x] = Argb(firstHalf ? first : second);
        }
    return image;
}

// Rows of three bytes a pixel, as the encoders take them.
std::vector<std::uint8_t> Rgb(const Image& image)
{
    std::vector<std::uint8_t> rgb;
    // The casts keep only the low byte of each shift, so alpha is dropped and the order is red,
    // green, blue.
    for (std::uint32_t pixel : image.pixels)
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                               static_cast<std::uint8_t>(pixel)});
    return rgb;
}

const std::uint8_t kRed[3] = {250, 10, 20};
const std::uint8_t kBlue[3] = {5, 30, 240};

// Indexes without a bounds check, so the picture must already hold kPictureSide rows of
// kPictureSide pixels. A slack of 0 demands exact bytes; lossy formats need more.
void ExpectPixel(const std::vector<std::uint8_t>& picture, int x, int y, const std::uint8_t colour[3], int slack = 0)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(picture[(y * kPictureSide + x) * 3 + c], colour[c], slack) << "pixel " << x << "," << y;
}

// The ASSERT macros return from the enclosing function, so this helper must return void. A failed
// write ends only the helper, and the calling test carries on.
void WritePng(const std::string& path, const Image& image)
{
    const std::vector<std::uint8_t> rgb = Rgb(image);
    // libpng's simplified API needs the struct zeroed and its version set before any call.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are packed with no padding.
    ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr));
}

void WriteJpeg(const std::string& path, const Image& image)
{
    const std::vector<std::uint8_t> rgb = Rgb(image);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    const std::vector<std::uint8_t> bytes =
        testsupport::EncodeJpeg(image.width, image.height, 95, [&](int y, std::uint8_t* row) {
            std::copy_n(rgb.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes, row);
        });
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // test decodes it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void WriteBmp(const std::string& path, const Image& image)
{
    // The surface borrows these bytes instead of copying them, so the vector must outlive it.
    std::vector<std::uint8_t> rgb = Rgb(image);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(),
                                                              image.width, image.height, 24, image.width * 3,
                                                              SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(SDL_SaveBMP(surface, path.c_str()), 0);
    SDL_FreeSurface(surface);
}

class PictureReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folders.
        folder = std::filesystem::temp_directory_path() / ("quorin-decoder-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    // Removes symbolic links themselves, not what they point to, so the link to /dev/zero is
    // harmless here.
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string PathOf(const char* name) const { return (folder / name).string(); }

    std::filesystem::path folder;
};

} // namespace

TEST_F(PictureReaderTest, WideImagesAreScaledToTheHeightAndCroppedAroundTheCentre)
{
    // 512 x 256: the middle 256 x 256 is kept, red on its left, blue on its right.
    const std::vector<std::uint8_t> picture = ToPicture(TwoColours(512, 256, kRed, kBlue));
    // 128 x 128 pixels of three bytes. This stops the test before ExpectPixel could index a
    // picture that is too short.
    ASSERT_EQ(picture.size(), 49152u);
    ExpectPixel(picture, 0, 0, kRed);
    ExpectPixel(picture, 63, 127, kRed);
    ExpectPixel(picture, 64, 0, kBlue);
    ExpectPixel(picture, 127, 127, kBlue);
}

TEST_F(PictureReaderTest, TallImagesAreCroppedTopAndBottomAndSmallOnesScaledUp)
{
    // The middle 100 rows, 100 to 199, are kept. The border at row 150 lands on (150 - 100) * 128
    // / 100 = 64.
    const std::vector<std::uint8_t> tall = ToPicture(TwoColours(100, 300, kRed, kBlue));
    ExpectPixel(tall, 50, 63, kRed);
    ExpectPixel(tall, 50, 64, kBlue);

    // Each source pixel grows to 64 x 64, and with no slack, column 63 must not blend into its
    // neighbour.
    const std::vector<std::uint8_t> tiny = ToPicture(TwoColours(2, 2, kRed, kBlue));
    ExpectPixel(tiny, 63, 5, kRed);
    ExpectPixel(tiny, 64, 120, kBlue);
}

TEST_F(PictureReaderTest, PngJpegAndBmpFilesDecodeToTheirPixels)
{
    const Image source = TwoColours(64, 48, kRed, kBlue);
    struct Case {
        const char* name;
        void (*write)(const std::string&, const Image&);
        int slack;
    };
    // The upper-case extension checks that case does not matter. Only JPEG is lossy, hence its
    // slack.
    const Case cases[] = {{"a.png", WritePng, 0}, {"b.JPG", WriteJpeg, 12}, {"c.bmp", WriteBmp, 0}};
    for (const Case& c : cases) {
        c.write(PathOf(c.name), source);
        Image decoded;
        platform::image::Notes notes;
        ASSERT_TRUE(DecodeImageFile(PathOf(c.name), &decoded, &notes)) << c.name << ": " << notes.error;
        EXPECT_EQ(decoded.width, 64) << c.name;
        EXPECT_EQ(decoded.height, 48) << c.name;
        const std::vector<std::uint8_t> picture = ToPicture(decoded);
        // Columns 10 and 117 come from about source columns 11 and 51, well away from the border
        // at 32, where JPEG colours smear.
        ExpectPixel(picture, 10, 64, kRed, c.slack);
        ExpectPixel(picture, 117, 64, kBlue, c.slack);
    }
}

TEST_F(PictureReaderTest, LargePhotosAreDecodedShrunkYetFillThePicture)
{
    WriteJpeg(PathOf("photo.jpg"), TwoColours(2048, 1536, kRed, kBlue));
    Image decoded;
    platform::image::Notes notes;
    ASSERT_TRUE(DecodeImageFile(PathOf("photo.jpg"), &decoded, &notes)) << notes.error;
    EXPECT_EQ(decoded.width, 256) << "an eighth, and still over 128 pixels a side";
    EXPECT_EQ(decoded.height, 192);
    const std::vector<std::uint8_t> picture = ToPicture(decoded);
    ExpectPixel(picture, 10, 64, kRed, 12);
    ExpectPixel(picture, 117, 64, kBlue, 12);
}

TEST_F(PictureReaderTest, BrokenAndForeignFilesFailWithAReason)
{
    WritePng(PathOf("whole.png"), TwoColours(64, 64, kRed, kBlue));
    // Sixty bytes still hold the whole signature and IHDR chunk, so the file starts out as a
    // proper PNG.
    std::filesystem::resize_file(PathOf("whole.png"), 60);
    std::ofstream(PathOf("text.png")) << "this is not an image at all";
    std::ofstream(PathOf("short.jpg")) << "\xFF\xD8\xFF\xE0 broken jpeg";
    std::ofstream(PathOf("tiny.bmp")) << "BM";
    for (const char* name : {"whole.png", "text.png", "short.jpg", "tiny.bmp", "missing.png"}) {
        // Fresh notes for each file, so that a reason cannot carry over from the one before.
        Image decoded;
        platform::image::Notes notes;
        EXPECT_FALSE(DecodeImageFile(PathOf(name), &decoded, &notes)) << name;
        EXPECT_FALSE(notes.error.empty()) << name;
    }
}

// Whatever stands in a picture's place, the reader neither blocks nor reads
// more than the size limit; a FIFO with no writer would block an open for
// good, so the reader runs beside the test, which unblocks it if it hangs.
TEST_F(PictureReaderTest, WhatIsNoRegularFileOrIsTooLargeIsRefusedWithoutWaiting)
{
    ASSERT_EQ(mkfifo(PathOf("fifo.png").c_str(), 0600), 0);
    std::filesystem::create_directory(PathOf("folder.jpg"));
    std::filesystem::create_symlink("/dev/zero", PathOf("zero.bmp"));
    {
        std::ofstream(PathOf("huge.png")) << "x";
        // Extends the single byte with zeros to 65 MB, just past the limit, without writing them
        // out.
        std::filesystem::resize_file(PathOf("huge.png"), 65 * 1024 * 1024);
    }
    const std::pair<const char*, const char*> cases[] = {
        {"fifo.png", "not a regular file"},
        {"folder.jpg", "not a regular file"},
        {"zero.bmp", "not a regular file"},
        {"huge.png", "file larger than 64 MB"},
    };
    for (const auto& [name, why] : cases) {
        // The async policy forces a separate thread; a deferred call would run only inside get()
        // and could hang the test. The name is copied by an init-capture because lambdas cannot
        // portably capture structured bindings in C++17.
        auto read = std::async(std::launch::async, [&, name = name] {
            Image decoded;
            platform::image::Notes notes;
            const bool read = DecodeImageFile(PathOf(name), &decoded, &notes);
            return std::make_pair(read, notes.error);
        });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Lets a reader blocked on the FIFO go, so that the test can end.
            std::ofstream(PathOf("fifo.png")) << "";
            ADD_FAILURE() << name << ": the reader blocked";
        }
        // Waits without a time limit, so it must come after the step that releases a blocked
        // reader.
        const auto [decoded, error] = read.get();
        EXPECT_FALSE(decoded) << name;
        EXPECT_EQ(error, why) << name;
    }
}

TEST_F(PictureReaderTest, TheFolderBudgetRefusesAScanBombThatDecodesWithoutIt)
{
    const Image source = TwoColours(512, 512, kRed, kBlue);
    const std::vector<std::uint8_t> rgb = Rgb(source);
    const std::vector<std::uint8_t> progressive = testsupport::EncodeJpeg(
        512, 512, 90, [&](int y, std::uint8_t* row) { std::copy_n(rgb.data() + y * 512 * 3, 512 * 3, row); }, true);
    const std::vector<std::uint8_t> bomb = testsupport::RepeatLastScan(progressive, kDecodeScans);
    std::ofstream(PathOf("bomb.jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bomb.data()), static_cast<std::streamsize>(bomb.size()));
    Image decoded;
    platform::image::Notes notes;
    // Decoding without a budget first shows that the file itself is readable, so the refusal below
    // comes from the budget alone.
    EXPECT_TRUE(DecodeImageFile(PathOf("bomb.jpg"), &decoded, &notes)) << notes.error;
    const platform::image::Budget budget = PictureBudget();
    EXPECT_FALSE(DecodeImageFile(PathOf("bomb.jpg"), &decoded, &notes, &budget));
    EXPECT_EQ(notes.error, "JPEG of more than " + std::to_string(kDecodeScans) + " scans");
}
