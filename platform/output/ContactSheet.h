// A contact sheet of a run: frames from its start to its end, shrunk to a
// quarter and laid out in a grid in one picture. The run's length is not
// known in advance, so the sheet takes every frame at first and, each time
// the grid fills up, drops every second picture and takes frames half as
// often: it always holds between half a grid and a full grid of evenly
// spaced frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::render {

class ContactSheet {
public:
    static constexpr int kColumns = 8;
    static constexpr int kRows = 6;
    static constexpr int kShrink = 4;
    static constexpr int kGap = 4;

    // Frames are `width` x `height`; the sheet's memory is taken here, once.
    void Start(int width, int height);
    bool Started() const { return cellWidth > 0; }
    // Takes the frame numbered `frame` if it is due; frames come in increasing order.
    void Add(long frame, const std::uint32_t* pixels, int pitchBytes);
    // Frame numbers of the pictures held, in order.
    const std::vector<long>& Frames() const { return frames; }
    // The grid as one X8R8G8B8 picture, row after row.
    std::vector<std::uint32_t> Compose(int* width, int* height) const;
    // False with the reason when the file cannot be written completely.
    bool Write(const std::string& path, std::string* reason) const;

private:
    void Shrink(const std::uint32_t* pixels, int pitchBytes, std::uint32_t* cell) const;
    void DropEverySecond();

    int frameWidth = 0;
    int frameHeight = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    long stride = 1;
    std::vector<long> frames;
    std::vector<std::uint32_t> cells;  // kColumns * kRows cells, each cellWidth * cellHeight
};

} // namespace platform::render
