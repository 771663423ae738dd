/*
 * Feeds bitmaps, PNGs and JPEGs built in memory to the decoders and compares the pixels, which
 * come out as 0xAARRGGBB with the top row first. A good small file is built and then patched or
 * cut at a known offset, so each entry in the table of bad files has one thing wrong that its name
 * tells. That table is run twice, through the decoder and through the texture loader. The fixture
 * supplies the device and writes the files that are loaded by name.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/image/Image.h"
#include "tests/support/GraphicsSupport.h"
#include "tests/support/JpegWriter.h"

namespace {

using platform::image::Image;
using ImageDecodeTest = graphicstest::GraphicsTest;

// Leaves out the optional arguments, so a test that needs the notes or a smaller picture calls the
// decoder itself.
bool Decode(const std::string& bytes, Image* image)
{
    return platform::image::DecodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image);
}

// Each pixel tells its own place: the colour grows with the column and the lowest byte with the
// row. Column 2 of the top row is 0x306090, and column 0 of the second row is 0x102031.
std::string SmallBmp()
{
    return graphicstest::Bmp24(3, 2, [](int x, int y) { return static_cast<std::uint32_t>(0x102030 * (x + 1) + y); });
}

std::string SmallPng()
{
    return graphicstest::Png(4, 4, std::vector<std::uint32_t>(16, 0x80FF8040u), true);
}

// Works on its own copy, so calls can be nested to change several fields. The bitmap offsets used
// below are 10 for the start of the pixels, 14 for the header size, 18 and 22 for width and
// height, 30 for the compression, 46 for the number of palette entries and 54 onwards for the
// colour masks.
std::string With(std::string bytes, std::size_t offset, std::uint32_t value)
{
    graphicstest::PutU32(bytes, offset, value);
    return bytes;
}

// For the plane count at 26 and the bits per pixel at 28. They lie side by side, so a 32-bit write
// to one would overwrite its neighbour.
std::string With16(std::string bytes, std::size_t offset, std::uint32_t value)
{
    graphicstest::PutU16(bytes, offset, value);
    return bytes;
}

// A length past the end gives back the whole string.
std::string Cut(const std::string& bytes, std::size_t length)
{
    return bytes.substr(0, length);
}

// Bytes in the middle of the compressed data changed: the stream or its checksum breaks.
std::string CorruptPngData(std::string png)
{
    // Changes up to eight bytes from the middle on and keeps clear of the last 12, which are the
    // PNG's end chunk. Each byte touched really changes, since the XOR value is not zero. The
    // input must have at least 12 bytes, or the unsigned subtraction would wrap around.
    for (std::size_t i = png.size() / 2; i < png.size() / 2 + 8 && i < png.size() - 12; ++i)
        png[i] = static_cast<char>(png[i] ^ 0x5A);
    return png;
}

// The pixels use only the indices 0 and 1, so a palette of two entries already covers them.
std::string Bmp8WithPalette(int paletteSize)
{
    return graphicstest::Bmp8(2, 2, paletteSize, {0, 1, 1, 0});
}

// A run-length bitmap of 4 or 8 bits with a grey palette of 16 entries
// (value i: i, i, i) and `data` as its pixels.
std::string RunLength(int bits, int width, int height, const std::string& data)
{
    std::string file = graphicstest::BmpHeaders(width, height, bits, 16 * 4, static_cast<std::uint32_t>(data.size()));
    // Compression 1 is run length for 8 bits and 2 is run length for 4 bits. The table of bad
    // files swaps the two to get a mismatch.
    graphicstest::PutU32(file, 30, bits == 8 ? 1 : 2);
    // Names the 16 entries explicitly. A count of 0 would mean the full palette, 256 entries at 8
    // bits, and the pixel data would be taken for colours.
    graphicstest::PutU32(file, 46, 16);
    for (int i = 0; i < 16; ++i)
        graphicstest::PutU32(file, 54 + i * 4, static_cast<std::uint32_t>(i * 0x010101));
    // The pixels start at byte 118, after 54 bytes of headers and 16 palette entries of 4 bytes.
    file.replace(54 + 16 * 4, data.size(), data);
    return file;
}

// Turns palette indices into the opaque greys of RunLength's palette: 3 becomes 0xFF030303. A
// negative value stands for a pixel that was never written and becomes opaque black.
std::vector<std::uint32_t> Greys(const std::vector<int>& values)
{
    std::vector<std::uint32_t> pixels;
    for (int value : values)
        pixels.push_back(value < 0 ? 0xFF000000u : 0xFF000000u | static_cast<std::uint32_t>(value * 0x010101));
    return pixels;
}

// A baseline JPEG of one colour (0xRRGGBB).
std::string SolidJpeg(int width, int height, std::uint32_t rgb)
{
    // The row number is ignored because every row is the same. JPEG is lossy, so compare the
    // decoded colour with some tolerance.
    const std::vector<std::uint8_t> bytes = testsupport::EncodeJpeg(width, height, 75, [&](int, std::uint8_t* row) {
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<std::uint8_t>(rgb >> 16);
            row[x * 3 + 1] = static_cast<std::uint8_t>(rgb >> 8);
            row[x * 3 + 2] = static_cast<std::uint8_t>(rgb);
        }
    });
    return std::string(bytes.begin(), bytes.end());
}

// The bytes come from a function, so a file is built when a test asks for it, and the name tells
// in a failure message which one it was.
struct BadFile {
    const char* name;
    std::function<std::string()> bytes;
};

// Built on the first call and shared by the tests that run through it. A new bad file added here
// is therefore tried on the decoder and on the texture loader.
const std::vector<BadFile>& BadFiles()
{
    // Strings with zero bytes are given their length, as they would otherwise end at the first
    // zero. The sizes lie on both sides of the limit of 8192: 8193 is too large by itself, while
    // 8192 x 8192 is within the limit but has far too few bytes behind it. In the bit field case
    // the file ends at byte 56, so only 2 of the 12 mask bytes after offset 54 are there.
    static const std::vector<BadFile> files = {
        {"empty file", [] { return std::string(); }},
        {"unknown signature", [] { return std::string("GIF89a\x01\x00\x01\x00", 10); }},
        {"bitmap signature only", [] { return std::string("BM"); }},
        {"bitmap cut in the file header", [] { return Cut(SmallBmp(), 12); }},
        {"bitmap cut in the info header", [] { return Cut(SmallBmp(), 30); }},
        {"bitmap cut in the pixels", [] { return Cut(SmallBmp(), SmallBmp().size() - 1); }},
        {"bitmap of width 0", [] { return With(SmallBmp(), 18, 0); }},
        {"bitmap of height 0", [] { return With(SmallBmp(), 22, 0); }},
        {"bitmap of negative width", [] { return With(SmallBmp(), 18, static_cast<std::uint32_t>(-3)); }},
        {"bitmap 8193 wide", [] { return With(SmallBmp(), 18, 8193); }},
        {"bitmap 8193 high top-down", [] { return With(SmallBmp(), 22, static_cast<std::uint32_t>(-8193)); }},
        {"bitmap of the lowest height", [] { return With(SmallBmp(), 22, 0x80000000u); }},
        {"bitmap claiming 100000 x 100000", [] { return With(With(SmallBmp(), 18, 100000), 22, 100000); }},
        {"bitmap claiming 8192 x 8192 in a few bytes", [] { return With(With(SmallBmp(), 18, 8192), 22, 8192); }},
        {"bitmap of 7 bits per pixel", [] { return With16(SmallBmp(), 28, 7); }},
        {"bitmap of 0 planes", [] { return With16(SmallBmp(), 26, 0); }},
        {"bitmap header of 200 bytes", [] { return With(SmallBmp(), 14, 200); }},
        {"bitmap header of 39 bytes", [] { return With(SmallBmp(), 14, 39); }},
        {"bitmap header longer than the file", [] { return With(Cut(SmallBmp(), 60), 14, 124); }},
        {"run-length bitmap whose rows run out", [] { return RunLength(8, 4, 2, std::string("\x04\x01\x00\x00", 4)); }},
        {"run-length literal run past the end", [] { return RunLength(8, 4, 1, std::string("\x00\x04\x01\x01", 4)); }},
        {"run-length jump cut short", [] { return RunLength(8, 4, 1, std::string("\x00\x02\x01", 3)); }},
        {"run-length bitmap top-down",
         [] { return With(RunLength(8, 4, 1, std::string("\x04\x01\x00\x01", 4)), 22, static_cast<std::uint32_t>(-1)); }},
        {"4-bit run length in an 8-bit bitmap", [] { return With(RunLength(8, 4, 1, std::string("\x04\x01\x00\x01", 4)), 30, 2); }},
        {"8-bit run length in a 4-bit bitmap", [] { return With(RunLength(4, 4, 1, std::string("\x04\x11\x00\x01", 4)), 30, 1); }},
        {"run length in a 24-bit bitmap", [] { return With(SmallBmp(), 30, 1); }},
        {"palette of 1000 entries", [] { return With(Bmp8WithPalette(2), 46, 1000); }},
        {"palette past the end", [] { return With(Cut(Bmp8WithPalette(256), 200), 10, 60); }},
        {"pixels past the end", [] { return With(SmallBmp(), 10, 1000); }},
        {"pixel offset near 4 GiB", [] { return With(SmallBmp(), 10, 0xFFFFFFF0u); }},
        {"masks of zero",
         [] {
             // Clears the red, green and blue masks, which follow each other at 54, 58 and 62. The
             // next entry sets the red mask to 0x00F0F000, two groups of four bits with four unset
             // bits between them.
             std::string file = graphicstest::Bmp32WithAlpha(1, 1, {0xFF000000u});
             return With(With(With(file, 54, 0), 58, 0), 62, 0);
         }},
        {"mask with a gap", [] { return With(graphicstest::Bmp32WithAlpha(1, 1, {0xFF000000u}), 54, 0x00F0F000u); }},
        {"bit fields cut before the masks", [] { return With(With16(Cut(SmallBmp(), 56), 28, 32), 30, 3); }},
        {"PNG signature only", [] { return Cut(SmallPng(), 8); }},
        {"PNG cut in half", [] { return Cut(SmallPng(), SmallPng().size() / 2); }},
        {"PNG with corrupt data", [] { return CorruptPngData(SmallPng()); }},
        {"PNG with a bad header checksum", [] { return With(SmallPng(), 29, 0x12345678u); }},
        {"PNG of size 0 x 0", [] { return graphicstest::PngWithHeaderSize(SmallPng(), 0, 0); }},
        {"PNG 8193 wide", [] { return graphicstest::PngWithHeaderSize(SmallPng(), 8193, 1); }},
        {"PNG claiming 100000 x 100000", [] { return graphicstest::PngWithHeaderSize(SmallPng(), 100000, 100000); }},
        {"PNG claiming 8192 x 8192", [] { return graphicstest::PngWithHeaderSize(SmallPng(), 8192, 8192); }},
        {"PNG claiming 2^31 wide", [] { return graphicstest::PngWithHeaderSize(SmallPng(), 0x80000000u, 1); }},
    };
    return files;
}

} // namespace

TEST_F(ImageDecodeTest, BadFilesFailCleanly)
{
    // The name goes into the message because one loop covers the whole table. A failed expectation
    // doesn't stop the loop, so one run shows every file that was wrongly accepted.
    for (const BadFile& file : BadFiles()) {
        Image image;
        EXPECT_FALSE(Decode(file.bytes(), &image)) << file.name;
    }
}

TEST_F(ImageDecodeTest, BadFilesMakeNoTexture)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    for (const BadFile& file : BadFiles()) {
        WriteFile("bad.img", file.bytes());
        // Starts as a pointer that is not null, so finding null afterwards proves that the loader
        // cleared it on failure. The value is never used as a texture.
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(device, "bad.img", &texture))) << file.name;
        EXPECT_EQ(texture, nullptr) << file.name;
    }
    device->Release();
}

// The counterpart of the entries of 8193 in the table above: a width of exactly 8192 must decode,
// right up to its last pixel.
TEST_F(ImageDecodeTest, TheSizeLimitIsInclusive)
{
    Image image;
    const std::string wide = graphicstest::Png(8192, 1, std::vector<std::uint32_t>(8192, 0xFF010203u), false);
    ASSERT_TRUE(Decode(wide, &image));
    EXPECT_EQ(image.width, 8192);
    EXPECT_EQ(image.pixels[8191], 0xFF010203u);
}

// Bitmaps store the bottom row first. Index 3 is the first pixel of the second row at a width of
// 3, so a picture left upside down would show 0x102031 at index 0 instead.
TEST_F(ImageDecodeTest, Bitmap24IsReadBottomUpIntoTopRowFirst)
{
    Image image;
    ASSERT_TRUE(Decode(SmallBmp(), &image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_FALSE(image.hasAlpha);
    EXPECT_EQ(image.pixels[0], 0xFF102030u);
    EXPECT_EQ(image.pixels[2], 0xFF306090u);
    EXPECT_EQ(image.pixels[3], 0xFF102031u) << "second row from the top";
}

TEST_F(ImageDecodeTest, PalettedAndMaskedBitmaps)
{
    Image paletted;
    // The palette has three entries, so the index 7 points past it. The decoder must not read the
    // bytes that lie there, and the file still counts as good.
    ASSERT_TRUE(Decode(graphicstest::Bmp8(2, 2, 3, {0, 1, 2, 7}), &paletted));
    EXPECT_EQ(paletted.pixels, (std::vector<std::uint32_t>{0xFF000000u, 0xFF010101u, 0xFF020202u, 0xFF000000u}))
        << "an index past the palette reads as black";

    Image masked;
    // The second pixel is fully transparent but keeps its white, so the colours are not multiplied
    // by the alpha.
    ASSERT_TRUE(Decode(graphicstest::Bmp32WithAlpha(2, 1, {0x80112233u, 0x00FFFFFFu}), &masked));
    EXPECT_TRUE(masked.hasAlpha);
    EXPECT_EQ(masked.pixels, (std::vector<std::uint32_t>{0x80112233u, 0x00FFFFFFu}));

    // 16 bits, five per channel: pure red and pure blue.
    std::string file = graphicstest::BmpHeaders(2, 1, 16, 0, 4);
    // The five bits of red are all set, the value 31. It must be widened to the full 255, where a
    // plain shift by three would give 248.
    graphicstest::PutU16(file, 54, 0x7C00);
    graphicstest::PutU16(file, 56, 0x001F);
    Image high;
    ASSERT_TRUE(Decode(file, &high));
    EXPECT_EQ(high.pixels, (std::vector<std::uint32_t>{0xFFFF0000u, 0xFF0000FFu}));
}

TEST_F(ImageDecodeTest, PngWithAndWithoutAlpha)
{
    Image withAlpha;
    ASSERT_TRUE(Decode(SmallPng(), &withAlpha));
    EXPECT_TRUE(withAlpha.hasAlpha);
    EXPECT_EQ(withAlpha.width, 4);
    // The colour comes back exactly as stored, with the alpha of 0x80 beside it and not multiplied
    // in.
    EXPECT_EQ(withAlpha.pixels[15], 0x80FF8040u);

    Image opaque;
    ASSERT_TRUE(Decode(graphicstest::Png(2, 1, {0xFF102030u, 0xFFA0B0C0u}, false), &opaque));
    EXPECT_FALSE(opaque.hasAlpha);
    EXPECT_EQ(opaque.pixels, (std::vector<std::uint32_t>{0xFF102030u, 0xFFA0B0C0u}));
}

TEST_F(ImageDecodeTest, FilesAreFoundUnderTheSystemsNames)
{
    // The file is written with a slash and capitals and asked for below with a backslash and small
    // letters, so the loader has to match both differences.
    WriteFile("data/Title.PNG", SmallPng());
    Image image;
    platform::image::FileFormat format = platform::image::FileFormat::Unknown;
    ASSERT_TRUE(platform::image::LoadImageFile("data\\title.png", &image, &format));
    EXPECT_EQ(format, platform::image::FileFormat::Png);
    EXPECT_FALSE(platform::image::LoadImageFile("data\\missing.png", &image));
}

TEST_F(ImageDecodeTest, RunLengthBitmapsOfEightAndFourBits)
{
    using namespace std::string_literals;
    // The data is a series of byte pairs. A first byte above 0 repeats the second that many times.
    // After a 0, the second byte means: 0 end of row, 1 end of picture, 2 a jump right and up by
    // the two bytes that follow, and 3 or more a literal run of that many indices, padded to an
    // even number of bytes.
    struct Case {
        const char* name;
        int bits, width, height;
        std::string data;
        // Top row first; -1 for a pixel the data never reaches (black).
        std::vector<int> expected;
    };
    // Rows are stored from the bottom up. In the jump case a single 5 leaves the position at
    // column 1 of the bottom row; the jump of 2 right and 1 up leads to column 3 of the middle
    // row, where the 6 goes. In the last case the bytes 34 50 hold the three indices 3, 4 and 5
    // and an unused half byte. The suffix s keeps the zero bytes in the strings.
    const Case cases[] = {
        {"8-bit runs, a literal run of odd length and the end of the picture", 8, 5, 2,
         "\x05\x03\x00\x00"s + "\x02\x07\x00\x03\x01\x02\x04\x00\x00\x01"s,
         {7, 7, 1, 2, 4, 3, 3, 3, 3, 3}},
        {"8-bit jump, and rows left out at the end", 8, 4, 3,
         "\x01\x05\x00\x02\x02\x01\x01\x06\x00\x01"s,
         {-1, -1, -1, -1, -1, -1, -1, 6, 5, -1, -1, -1}},
        {"8-bit run past the right edge is cut there", 8, 3, 2, "\x09\x02\x00\x00\x03\x04\x00\x01"s,
         {4, 4, 4, 2, 2, 2}},
        {"4-bit runs alternate their two indices", 4, 5, 1, "\x05\x12\x00\x01"s, {1, 2, 1, 2, 1}},
        {"4-bit literal run of odd length, padded to a word", 4, 5, 2,
         "\x00\x03\x34\x50\x02\xEE\x00\x00"s + "\x05\xFF\x00\x01"s,
         {15, 15, 15, 15, 15, 3, 4, 5, 14, 14}},
    };
    for (const Case& c : cases) {
        Image image;
        platform::image::Notes notes;
        const std::string file = RunLength(c.bits, c.width, c.height, c.data);
        // Calls the bitmap decoder directly to get its notes, so a failure shows the decoder's own
        // reason.
        ASSERT_TRUE(platform::image::DecodeBmp(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), &image,
                                               &notes))
            << c.name << ": " << notes.error;
        EXPECT_EQ(image.width, c.width) << c.name;
        EXPECT_EQ(image.pixels, Greys(c.expected)) << c.name;
    }
}

// ImageMagick writes every 8-bit palette bitmap run-length compressed when
// asked for compression; what it writes must decode to the picture it read.
TEST_F(ImageDecodeTest, RunLengthBitmapsFromImageMagickMatchTheirSource)
{
    const int width = 37, height = 11;
    std::vector<std::uint32_t> source(width * height);
    // Five opaque colours fit easily into a palette, so the conversion to 8 bits loses nothing and
    // the pixels can be compared exactly.
    const std::uint32_t colours[] = {0xFF102030u, 0xFFE0C0A0u, 0xFF00FF00u, 0xFF8000FFu, 0xFFFFFFFFu};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            source[y * width + x] = colours[(x < 20 ? x / 7 : x * 3 + y) % 5];
    WriteFile("source.png", graphicstest::Png(width, height, source, false));
    ASSERT_EQ(std::system("convert source.png -type Palette -compress RLE BMP3:rle8.bmp"), 0) << "ImageMagick";
    std::ifstream in("rle8.bmp", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), 54u);
    // This check and the next make sure the tool really wrote the 8-bit run-length form. A bitmap
    // of another kind could decode just as well and the test would prove nothing about run
    // lengths.
    ASSERT_EQ(file[28], 8) << "not an 8-bit bitmap";
    ASSERT_EQ(file[30], 1) << "not run-length compressed";
    Image image;
    ASSERT_TRUE(Decode(file, &image));
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.pixels, source);

    // The texture loader reads it through the same decoder.
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_TRUE(SUCCEEDED(D3DXCreateTextureFromFileA(device, "rle8.bmp", &texture)));
    texture->Release();
    device->Release();
}

TEST_F(ImageDecodeTest, JpegDecodesAndShrinksOnRequestButTheTextureLoaderTakesOnlyBmpAndPng)
{
    const std::string jpeg = SolidJpeg(64, 32, 0x2080F0u);
    Image full;
    ASSERT_TRUE(Decode(jpeg, &full));
    EXPECT_EQ(full.width, 64);
    EXPECT_EQ(full.height, 32);
    // Pixel 100 is column 36 of the second row. Green was 0x80 going in, and the tolerance of 4
    // allows for the loss in JPEG.
    EXPECT_NEAR(static_cast<int>((full.pixels[100] >> 8) & 0xFF), 0x80, 4);

    Image shrunk;
    // With a least side of 8, the 64 x 32 picture is halved to 32 x 16 and then to 16 x 8. Halving
    // once more would give 8 x 4, with one side below 8.
    ASSERT_TRUE(platform::image::DecodeJpeg(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), &shrunk,
                                            nullptr, 8));
    EXPECT_EQ(shrunk.width, 16) << "shrunk while both sides keep 8 pixels";
    EXPECT_EQ(shrunk.height, 8);

    // Cut before its end: the library warns and still gives a picture; the
    // warning is the caller's to report, not printed.
    const std::string padded = Cut(jpeg, jpeg.size() - 4);
    Image warned;
    platform::image::Notes notes;
    // libjpeg prints its warnings to the error output by default, so that output is captured and
    // must stay empty while the text arrives in the notes.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(platform::image::DecodeJpeg(reinterpret_cast<const std::uint8_t*>(padded.data()), padded.size(),
                                            &warned, &notes));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The first letter is left out so that the match doesn't depend on its case.
    EXPECT_NE(notes.warnings.find("remature end"), std::string::npos) << notes.warnings;

    // The JPEG is given a PNG name, so the refusal must come from its contents and not from an
    // unknown extension.
    WriteFile("photo.png", jpeg);
    EXPECT_FALSE(platform::image::LoadImageFile("photo.png", &full));
}
