// The scaler against the slow reference: every channel within one level of
// exact bilinear filtering, whole-number enlargements exact blocks, the same
// bits on any number of threads, and the vector kernels equal to the scalar.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/render/WorkerPool.h"
#include "platform/scale/Scaler.h"
#include "tests/support/ScaleReference.h"

namespace {

using platform::scale::Scaler;
using platform::scale::TileSet;
using scaletest::Picture;

// Scales the whole of `source` with its tiles all marked. The tile grid is read from the scaler,
// so Configure has to come before Resize. The result starts out filled with 0xdeadbeef, so a pixel
// the scaler leaves out keeps that value and shows up against the reference.
Picture Scaled(const Picture& source, int width, int height, platform::render::WorkerPool* pool = nullptr)
{
    Scaler scaler;
    scaler.Configure(source.width, source.height, width, height);
    TileSet tiles;
    tiles.Resize(scaler.TileRows(), scaler.TileColumns());
    tiles.MarkAll();
    Picture out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0xdeadbeefu)};
    scaler.Scale(source.pixels.data(), source.width * 4, out.pixels.data(), width * 4, tiles, pool);
    return out;
}

struct Size {
    const char* name;
    int srcWidth, srcHeight, width, height;
};

// The ratios are chosen for their differences: 1440 is 2.25 times 640, 1066x800 scales width and
// height by slightly different amounts, 400x300 shrinks, and the one-pixel and one-row pictures
// have no neighbour to mix with in at least one direction. Both parameterized tests run on each
// entry.
const Size kSizes[] = {
    {"screen_1920x1080", 640, 480, 1440, 1080},
    {"screen_3840x2160", 640, 480, 2880, 2160},
    {"screen_1280x800", 640, 480, 1066, 800},
    {"screen_1024x768", 640, 480, 1024, 768},
    {"window_smaller", 640, 480, 400, 300},
    {"odd_sizes", 37, 23, 101, 77},
    {"one_pixel", 1, 1, 5, 3},
    {"one_row", 9, 1, 30, 4},
    {"blocks_2", 640, 480, 1280, 960},
    {"blocks_3", 64, 48, 192, 144},
    {"unit", 640, 480, 640, 480},
};

class ScalerSizes : public ::testing::TestWithParam<Size> {};

TEST_P(ScalerSizes, EveryChannelIsWithinOneLevelOfTheExactFilter)
{
    const Size& size = GetParam();
    const Picture source = scaletest::TestPattern(size.srcWidth, size.srcHeight, 7);
    const Picture ours = Scaled(source, size.width, size.height);
    const Picture exact = scaletest::ReferenceScale(source, size.width, size.height);
    // True only when width and height grow by the same whole number: 1280x960 from 640x480 gives 2
    // and 960 == 2 * 480. One pixel to 5x3 divides evenly in width, but 3 != 5, so it is held to
    // the one-level tolerance instead.
    const bool blocks = size.width % size.srcWidth == 0 && size.height == size.width / size.srcWidth * size.srcHeight;
    int worst = 0;
    long off = 0;
    for (std::size_t i = 0; i < exact.pixels.size(); ++i) {
        const int distance = scaletest::ChannelDistance(ours.pixels[i], exact.pixels[i]);
        worst = std::max(worst, distance);
        // Adds 1 for a pixel that differs at all; the count only serves the failure message.
        off += distance > 0;
    }
    if (blocks)
        EXPECT_EQ(worst, 0) << "a whole-number enlargement repeats every pixel exactly";
    else
        EXPECT_LE(worst, 1) << off << " pixels differ";
}

// Compares bit for bit, without the one-level tolerance, because the result must not depend on how
// the work is divided among threads.
TEST_P(ScalerSizes, TheThreadsChangeNoBit)
{
    const Size& size = GetParam();
    const Picture source = scaletest::TestPattern(size.srcWidth, size.srcHeight, 11);
    const Picture alone = Scaled(source, size.width, size.height);
    for (int threads : {2, 3, 8}) {
        platform::render::WorkerPool pool(threads);
        EXPECT_TRUE(Scaled(source, size.width, size.height, &pool).pixels == alone.pixels) << threads << " threads";
    }
}

// The entry's name becomes part of the test's name, so names in kSizes must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, ScalerSizes, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<Size>& info) { return std::string(info.param.name); });

// Only the marked tiles are written; the rest of the destination is left as it was.
TEST(ScalerTest, WritesOnlyTheMarkedTiles)
{
    const Picture source = scaletest::TestPattern(640, 480, 3);
    Scaler scaler;
    scaler.Configure(640, 480, 1440, 1080);
    TileSet tiles;
    tiles.Resize(scaler.TileRows(), scaler.TileColumns());
    // Row first, then column: tiles are 16 source rows high and 32 columns wide, so this one
    // begins at row 48 and column 160.
    tiles.Mark(3, 5);
    std::vector<std::uint32_t> out(1440 * 1080, 0x01020304u);
    scaler.Scale(source.pixels.data(), 640 * 4, out.data(), 1440 * 4, tiles, nullptr);
    std::vector<platform::scale::Rect> areas;
    scaler.MarkedAreas(tiles, areas);
    ASSERT_EQ(areas.size(), 1u);
    // Solved for the destination, column d belongs to the tile when 360.625 <= d < 432.625, so 361
    // to 432, 72 columns; row d when 108.625 <= d < 144.625, so 109 to 144, 36 rows.
    const platform::scale::Rect a = areas[0];
    // Source columns 160..191 and rows 48..63 at 2.25 times: the columns
    // and rows whose centres, (d + 1/2) / 2.25 - 1/2, fall on or after 160
    // (48) and before 192 (64).
    EXPECT_EQ(a, (platform::scale::Rect{361, 109, 72, 36}));
    // The reference scales the whole picture, since pixels at the tile's edge mix in source pixels
    // outside it: column 432 lies at about 191.72, between source columns 191 and 192.
    const Picture exact = scaletest::ReferenceScale(source, 1440, 1080);
    for (int y = 0; y < 1080; ++y) {
        for (int x = 0; x < 1440; ++x) {
            const std::uint32_t got = out[static_cast<std::size_t>(y) * 1440 + x];
            if (x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h)
                ASSERT_LE(scaletest::ChannelDistance(got, exact.At(x, y)), 1) << x << "," << y;
            else
                ASSERT_EQ(got, 0x01020304u) << x << "," << y;
        }
    }
}

#if defined(__SSE2__)
// Runs both versions of each kernel on the same input and expects identical output, so the scalar
// kernels define the right answer.
TEST(ScalerKernelsTest, TheVectorKernelsGiveTheScalarBits)
{
    using namespace platform::scale;
    // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same pixels on each run.
    std::uint32_t state = 5;
    auto next = [&] { return state = state * 1664525u + 1013904223u; };
    std::vector<std::uint32_t> upper(67), lower(67);
    for (std::size_t i = 0; i < upper.size(); ++i) {
        upper[i] = next();
        // One pixel in three is the complement of the one above it, so a channel of 0 meets 255
        // and the mix covers wide differences.
        lower[i] = i % 3 ? next() : ~upper[i];
    }
    for (std::uint32_t second : {0u, 1u, 8191u, 8192u, 16383u, 12345u}) {
        // An SSE2 register holds four 32-bit pixels: these counts fall short of one register, fill
        // it, pass it by one, and end a long row with two left over.
        for (int count : {1, 3, 4, 5, 66}) {
            // Both buffers have room for 67 pixels and are compared whole, so a vector kernel that
            // writes beyond `count` where the scalar one doesn't is caught by the -1 filling.
            std::vector<std::int16_t> vector(4 * 67, -1), scalar(4 * 67, -1);
            MixRows(upper.data(), lower.data(), PackWeights(second), count, vector.data());
            MixRowsScalar(upper.data(), lower.data(), PackWeights(second), count, scalar.data());
            EXPECT_EQ(vector, scalar) << "rows, weight " << second << ", " << count << " pixels";
        }
    }
    std::vector<std::int16_t> mixed(4 * 67);
    // The scalar kernel prepares this input, so an error in the vector row kernel can't disturb
    // the column comparison.
    MixRowsScalar(upper.data(), lower.data(), PackWeights(5000), 67, mixed.data());
    for (int count : {1, 3, 4, 5, 66}) {
        std::vector<Tap> taps(static_cast<std::size_t>(count));
        // Positions run from 0 to 65, so the pixel to the right of each still lies within the 67
        // mixed ones.
        for (Tap& tap : taps)
            tap = {static_cast<std::int32_t>(next() % 66), PackWeights(next() % (kWeightOne + 1))};
        // Forces both extreme weights into the row. With a count of 1 the two lines set the same
        // tap, and kWeightOne stays.
        taps[0].weights = PackWeights(0);
        taps[count - 1].weights = PackWeights(kWeightOne);
        std::vector<std::uint32_t> vectorOut(count), scalarOut(count);
        MixColumns(mixed.data(), 0, taps.data(), count, vectorOut.data());
        MixColumnsScalar(mixed.data(), 0, taps.data(), count, scalarOut.data());
        EXPECT_EQ(vectorOut, scalarOut) << "columns, " << count << " pixels";
    }
}
#else
// Keeps the test's name in builds without SSE2, where it is reported as skipped rather than being
// absent.
TEST(ScalerKernelsTest, TheVectorKernelsGiveTheScalarBits)
{
    GTEST_SKIP() << "built without SSE2: the scalar kernels are the only ones";
}
#endif

} // namespace
