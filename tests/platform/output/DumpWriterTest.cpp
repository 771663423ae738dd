#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/Image.h"
#include "platform/output/DumpWriter.h"
#include "platform/output/PngFile.h"

namespace {

namespace fs = std::filesystem;
using platform::render::DumpWriter;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Rows with a gap after them, as a back buffer may have.
constexpr int kPitch = (kWidth + 3) * 4;

std::vector<std::uint32_t> Frame(long number)
{
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(kPitch / 4) * kHeight, 0xDEADBEEFu);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame[static_cast<std::size_t>(y) * (kPitch / 4) + x] =
                static_cast<std::uint32_t>((x * 4 + number * 9) << 16 | (y * 5) << 8 | ((x ^ y) + number));
    return frame;
}

std::vector<std::uint8_t> Bytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

class DumpWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quorin-dump-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // More frames than the writer has slots, so that it must wait for some;
    // every picture three times over. Answers the frames written as repeats.
    long Dump(const fs::path& to, int workers, int frames)
    {
        DumpWriter writer;
        writer.Start(to.string(), kWidth, kHeight, workers);
        for (long i = 0; i < frames; ++i)
            writer.Submit(i, Frame(i / 3).data(), kPitch);
        writer.Finish();
        return writer.Repeats();
    }

    fs::path dir;
};

TEST_F(DumpWriterTest, WritesEveryFrameAsTheSameFileWhateverTheWorkers)
{
    fs::create_directory(dir / "one");
    fs::create_directory(dir / "four");
    // A frame the same as the one before is not encoded again.
    EXPECT_EQ(Dump(dir / "one", 1, 30), 20);
    EXPECT_EQ(Dump(dir / "four", 4, 30), 20);
    auto name = [](long frame) {
        char text[32];
        std::snprintf(text, sizeof text, "frame-%06ld.png", frame);
        return std::string(text);
    };
    for (long i = 0; i < 30; ++i) {
        const std::vector<std::uint8_t> one = Bytes(dir / "one" / name(i));
        ASSERT_FALSE(one.empty()) << name(i);
        EXPECT_EQ(one, Bytes(dir / "four" / name(i))) << name(i);
        if (i % 3 != 0) {
            EXPECT_EQ(one, Bytes(dir / "one" / name(i - 1))) << name(i);
        } else if (i > 0) {
            EXPECT_NE(one, Bytes(dir / "one" / name(i - 1))) << name(i);
        }
    }
    // The file holds the frame, its rows taken at the pitch.
    const std::vector<std::uint8_t> png = Bytes(dir / "four" / "frame-000013.png");
    platform::image::Image image;
    ASSERT_TRUE(platform::image::DecodePng(png.data(), png.size(), &image));
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    const std::vector<std::uint32_t> expected = Frame(13 / 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(image.pixels[static_cast<std::size_t>(y) * kWidth + x],
                      0xFF000000u | expected[static_cast<std::size_t>(y) * (kPitch / 4) + x])
                << x << ", " << y;
}

// The repeat comes after its frame was written and its slot freed; the
// next frame, which takes a free slot, must not take that one from it.
TEST_F(DumpWriterTest, ARepeatOfAFrameWrittenLongAgoKeepsItsBytes)
{
    DumpWriter writer;
    writer.Start(dir.string(), kWidth, kHeight, 1);
    writer.Submit(0, Frame(0).data(), kPitch);
    for (int i = 0; i < 200 && !fs::exists(dir / "frame-000000.png"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    writer.Submit(1, Frame(0).data(), kPitch);
    for (long i = 2; i < 8; ++i)
        writer.Submit(i, Frame(i).data(), kPitch);
    writer.Finish();
    EXPECT_EQ(writer.Repeats(), 1);
    EXPECT_EQ(Bytes(dir / "frame-000001.png"), Bytes(dir / "frame-000000.png"));
}

TEST_F(DumpWriterTest, AFileThatCannotBeWrittenStopsTheDumpAndIsTold)
{
    std::ofstream(dir / "plain") << "not a folder";
    DumpWriter writer;
    writer.Start((dir / "plain").string(), kWidth, kHeight, 2);
    // Many more frames than slots: once a file failed nothing waits for a slot.
    for (long i = 0; i < 50; ++i)
        writer.Submit(i, Frame(i).data(), kPitch);
    writer.Finish();
    std::string file, reason;
    ASSERT_TRUE(writer.Failed(&file, &reason));
    EXPECT_EQ(file, (dir / "plain" / "frame-000000.png").string());
    EXPECT_EQ(reason, "Not a directory");
}

TEST(PngFileTest, AFullDeviceIsAFailureWithItsReason)
{
    std::vector<std::uint32_t> frame = Frame(0);
    std::string reason;
    EXPECT_FALSE(platform::render::WritePng("/dev/full", frame.data(), kWidth, kHeight, kPitch, &reason));
    EXPECT_EQ(reason, "No space left on device");
}

} // namespace
