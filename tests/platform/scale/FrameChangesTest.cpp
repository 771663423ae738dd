// Scaling only what changed: after a change, the tiles marked and scaled
// again leave the destination exactly as a whole new scale would, and the
// areas sent cover every destination pixel that changed, without overlap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scale/FrameChanges.h"
#include "platform/scale/Scaler.h"
#include "tests/support/ScaleReference.h"

namespace {

using platform::scale::FrameChanges;
using platform::scale::Rect;
using platform::scale::Scaler;
using platform::scale::TileSet;
using scaletest::Picture;

struct Change {
    const char* name;
    int x, y, w, h;
};

// Pixels at the tiles' edges reach into the tiles before them; the last
// row and column have no tile after them.
const Change kChanges[] = {
    {"one_pixel_inside_a_tile", 40, 20, 1, 1},
    {"first_column_of_a_tile", 64, 100, 1, 1},
    {"first_row_of_a_tile", 100, 32, 1, 1},
    {"tile_corner", 96, 48, 1, 1},
    {"top_left_pixel", 0, 0, 1, 1},
    {"bottom_right_pixel", 639, 479, 1, 1},
    {"block_across_tiles", 250, 170, 90, 45},
    {"whole_rows", 0, 300, 640, 3},
};

struct Screen {
    int width, height;
};

class PartialScale : public ::testing::TestWithParam<std::tuple<Change, Screen>> {};

TEST_P(PartialScale, MatchesAWholeScaleAndSendsEveryChange)
{
    const auto& [change, screen] = GetParam();
    Picture before = scaletest::TestPattern(640, 480, 1);
    Picture after = before;
    for (int y = change.y; y < change.y + change.h; ++y)
        for (int x = change.x; x < change.x + change.w; ++x)
            after.pixels[static_cast<std::size_t>(y) * 640 + x] ^= 0x00804020u;

    Scaler scaler;
    scaler.Configure(640, 480, screen.width, screen.height);
    TileSet tiles;
    tiles.Resize(scaler.TileRows(), scaler.TileColumns());
    FrameChanges changes;
    changes.Reset(640, 480);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(screen.width) * screen.height);
    const int pitch = screen.width * 4;
    ASSERT_TRUE(changes.Compare(before.pixels.data(), 640 * 4, tiles)) << "the first frame changes everything";
    scaler.Scale(changes.Kept(), 640 * 4, out.data(), pitch, tiles, nullptr);
    const std::vector<std::uint32_t> first = out;

    ASSERT_TRUE(changes.Compare(after.pixels.data(), 640 * 4, tiles));
    scaler.Scale(changes.Kept(), 640 * 4, out.data(), pitch, tiles, nullptr);
    std::vector<std::uint32_t> whole(out.size());
    TileSet all;
    all.Resize(scaler.TileRows(), scaler.TileColumns());
    all.MarkAll();
    scaler.Scale(after.pixels.data(), 640 * 4, whole.data(), pitch, all, nullptr);
    EXPECT_TRUE(out == whole) << "the scale of the changed tiles differs from a whole scale";

    std::vector<Rect> areas;
    scaler.MarkedAreas(tiles, areas);
    std::vector<int> cover(out.size(), 0);
    long sent = 0;
    for (const Rect& a : areas) {
        for (int y = a.y; y < a.y + a.h; ++y) {
            for (int x = a.x; x < a.x + a.w; ++x) {
                ++cover[static_cast<std::size_t>(y) * screen.width + x];
                ++sent;
            }
        }
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_LE(cover[i], 1) << "areas overlap at pixel " << i;
        if (whole[i] != first[i]) {
            ASSERT_EQ(cover[i], 1) << "a changed pixel is not sent: " << i % screen.width << "," << i / screen.width;
        }
    }
    // One pixel reaches at most the four tiles around a corner: a few tiles
    // are sent, not the screen.
    if (change.w * change.h == 1) {
        EXPECT_LE(sent, 4L * 32 * 16 * screen.width / 640 * screen.height / 480);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, PartialScale,
                         ::testing::Combine(::testing::ValuesIn(kChanges),
                                            ::testing::Values(Screen{1440, 1080}, Screen{1280, 960},
                                                              Screen{1066, 800})),
                         [](const auto& info) {
                             const Screen s = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) + "_" + std::to_string(s.width) + "x" +
                                    std::to_string(s.height);
                         });

TEST(FrameChangesTest, AnUnchangedFrameMarksNothing)
{
    // Rows 700 pixels apart, as a back buffer with a wider pitch gives them.
    const Picture wide = scaletest::TestPattern(700, 480, 9);
    FrameChanges changes;
    changes.Reset(640, 480);
    TileSet tiles;
    tiles.Resize(30, 20);
    EXPECT_TRUE(changes.Compare(wide.pixels.data(), 700 * 4, tiles));
    EXPECT_TRUE(tiles.Marked(29, 19));
    EXPECT_FALSE(changes.Compare(wide.pixels.data(), 700 * 4, tiles));
    EXPECT_FALSE(tiles.Any());
    // The pixels past the picture's width are not the picture's.
    Picture changedPastTheEdge = wide;
    changedPastTheEdge.pixels[650] ^= 1;
    EXPECT_FALSE(changes.Compare(changedPastTheEdge.pixels.data(), 700 * 4, tiles));
    EXPECT_EQ(changes.Kept()[639], wide.pixels[639]);
    changes.Forget();
    EXPECT_TRUE(changes.Compare(wide.pixels.data(), 700 * 4, tiles)) << "a forgotten frame is drawn whole";
}

} // namespace
