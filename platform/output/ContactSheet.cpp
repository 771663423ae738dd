/*
 * Keeps a sample of a run's frames, shrunk, in a fixed block of cells and lays them out as one
 * picture. Start must come first, since Add ignores frames until the cells have a size. Add fills
 * the cell after the last one held; on a full grid it first drops half the pictures and doubles
 * the stride that frame numbers must divide by. The frame list and the cell block stay in step,
 * entry i naming the frame in cell i.
 */
#include "platform/output/ContactSheet.h"

#include <algorithm>

#include "platform/output/PngFile.h"

namespace platform::render {

namespace {

constexpr int kCells = ContactSheet::kColumns * ContactSheet::kRows;
constexpr std::uint32_t kBackground = 0xFF202020u;

} // namespace

void ContactSheet::Start(int width, int height)
{
    frameWidth = width;
    frameHeight = height;
    // At least one pixel, so that a frame narrower than 4 still gets a cell and Started turns
    // true.
    cellWidth = std::max(1, width / kShrink);
    cellHeight = std::max(1, height / kShrink);
    stride = 1;
    frames.clear();
    frames.reserve(kCells);
    cells.assign(static_cast<std::size_t>(kCells) * cellWidth * cellHeight, 0);
}

void ContactSheet::Add(long frame, const std::uint32_t* pixels, int pitchBytes)
{
    if (!Started() || frame % stride != 0)
        return;
    // With frames 0 to 47 held, frame 48 leaves 0, 2, ... 46 and stride 2, then goes in as the
    // 25th picture.
    if (static_cast<int>(frames.size()) == kCells) {
        DropEverySecond();
        // The stride has just doubled: 49 was due at stride 1 but is not at 2.
        if (frame % stride != 0)
            return;
    }
    std::size_t cellSize = static_cast<std::size_t>(cellWidth) * cellHeight;
    Shrink(pixels, pitchBytes, cells.data() + frames.size() * cellSize);
    frames.push_back(frame);
}

void ContactSheet::DropEverySecond()
{
    std::size_t cellSize = static_cast<std::size_t>(cellWidth) * cellHeight;
    std::size_t kept = 0;
    // kept never runs ahead of i, so a move does not overwrite a picture still to be read.
    for (std::size_t i = 0; i < frames.size(); i += 2, ++kept) {
        frames[kept] = frames[i];
        std::copy_n(cells.begin() + i * cellSize, cellSize, cells.begin() + kept * cellSize);
    }
    frames.resize(kept);
    stride *= 2;
}

// Each cell pixel is the mean of a kShrink x kShrink block.
void ContactSheet::Shrink(const std::uint32_t* pixels, int pitchBytes, std::uint32_t* cell) const
{
    const auto* base = reinterpret_cast<const std::uint8_t*>(pixels);
    constexpr int kSamples = kShrink * kShrink;
    for (int y = 0; y < cellHeight; ++y) {
        for (int x = 0; x < cellWidth; ++x) {
            std::uint32_t sum[3] = {0, 0, 0};
            for (int dy = 0; dy < kShrink; ++dy) {
                // The limit matters only below 4 rows, where the last one is repeated. At height
                // 10, two cell rows cover rows 0 to 7 and the rest is left out.
                int sy = std::min(y * kShrink + dy, frameHeight - 1);
                const auto* row =
                    reinterpret_cast<const std::uint32_t*>(base + static_cast<std::size_t>(sy) * pitchBytes);
                for (int dx = 0; dx < kShrink; ++dx) {
                    std::uint32_t p = row[std::min(x * kShrink + dx, frameWidth - 1)];
                    sum[0] += (p >> 16) & 0xFF;
                    sum[1] += (p >> 8) & 0xFF;
                    sum[2] += p & 0xFF;
                }
            }
            // Adding 8 before dividing by 16 rounds to nearest: a sum of 24 gives 2.
            cell[y * cellWidth + x] = 0xFF000000u | ((sum[0] + kSamples / 2) / kSamples) << 16 |
                                      ((sum[1] + kSamples / 2) / kSamples) << 8 | ((sum[2] + kSamples / 2) / kSamples);
        }
    }
}

std::vector<std::uint32_t> ContactSheet::Compose(int* width, int* height) const
{
    int w = kGap + kColumns * (cellWidth + kGap);
    int h = kGap + kRows * (cellHeight + kGap);
    std::vector<std::uint32_t> sheet(static_cast<std::size_t>(w) * h, kBackground);
    std::size_t cellSize = static_cast<std::size_t>(cellWidth) * cellHeight;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Picture 9 lands in column 1, row 1; with cells 160 wide its left edge is 4 + 164 = 168.
        int left = kGap + static_cast<int>(i % kColumns) * (cellWidth + kGap);
        int top = kGap + static_cast<int>(i / kColumns) * (cellHeight + kGap);
        const std::uint32_t* cell = cells.data() + i * cellSize;
        for (int y = 0; y < cellHeight; ++y)
            std::copy_n(cell + y * cellWidth, cellWidth, sheet.begin() + (top + y) * w + left);
    }
    *width = w;
    *height = h;
    return sheet;
}

bool ContactSheet::Write(const std::string& path, std::string* reason) const
{
    if (!Started()) {
        *reason = "no frame was shown";
        return false;
    }
    int w = 0, h = 0;
    std::vector<std::uint32_t> sheet = Compose(&w, &h);
    return WritePng(path, sheet.data(), w, h, w * 4, reason);
}

} // namespace platform::render
