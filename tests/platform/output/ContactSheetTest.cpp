#include <gtest/gtest.h>

#include <vector>

#include "platform/output/ContactSheet.h"

namespace {

using platform::render::ContactSheet;

TEST(ContactSheetTest, KeepsEvenlySpacedFramesThroughARunOfUnknownLength)
{
    ContactSheet sheet;
    sheet.Start(640, 480);
    std::vector<std::uint32_t> frame(640 * 480);
    // 48 cells: full at frame 47, halved at 48 and again at 96.
    for (long i = 0; i <= 100; ++i) {
        std::fill(frame.begin(), frame.end(), 0xFF000000u | static_cast<std::uint32_t>(i));
        sheet.Add(i, frame.data(), 640 * 4);
    }
    std::vector<long> expected;
    for (long i = 0; i <= 100; i += 4)
        expected.push_back(i);
    EXPECT_EQ(sheet.Frames(), expected);

    // Each cell shows its own frame, shrunk, in reading order.
    int width = 0, height = 0;
    std::vector<std::uint32_t> picture = sheet.Compose(&width, &height);
    ASSERT_EQ(width, 4 + 8 * (160 + 4));
    ASSERT_EQ(height, 4 + 6 * (120 + 4));
    auto cellPixel = [&](int cell) {
        int x = 4 + (cell % 8) * 164 + 80, y = 4 + (cell / 8) * 124 + 60;
        return picture[y * width + x] & 0xFFu;
    };
    EXPECT_EQ(cellPixel(0), 0u);
    EXPECT_EQ(cellPixel(1), 4u);
    EXPECT_EQ(cellPixel(25), 100u);
    EXPECT_EQ(picture[0], 0xFF202020u);
}

TEST(ContactSheetTest, ShrinksByAveragingBlocks)
{
    ContactSheet sheet;
    sheet.Start(8, 4);
    // A 4 x 4 block of two colours in equal parts averages to their mean.
    std::vector<std::uint32_t> frame(8 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            frame[y * 8 + x] = (x + y) % 2 ? 0xFF0000FFu : 0xFF00FF00u;
    sheet.Add(0, frame.data(), 8 * 4);
    int width = 0, height = 0;
    std::vector<std::uint32_t> picture = sheet.Compose(&width, &height);
    EXPECT_EQ(picture[4 * width + 4], 0xFF008080u);
}

} // namespace
