// The picture on the screen now, for a status page: the presented frame is
// copied at most a few times a second into memory kept for it, and a reader
// on another thread takes the latest copy. Presenting never waits for a
// reader: when one is copying, the frame is simply not taken.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::render {

// Between two copies of a presented frame.
constexpr int kLiveFrameEveryMs = 250;

// Keeps copies from now on, of frames up to `width` x `height` (memory for
// one is set aside here). Safe to repeat.
void StartLiveFrame(int width, int height);
// No more copies; the memory goes.
void StopLiveFrame();

// From the device's Present: takes the frame if it is time for a copy.
void OfferLiveFrame(const std::uint32_t* pixels, int width, int height, int pitchBytes);

struct LiveFrame {
    std::vector<std::uint32_t> pixels; // width x height, rows packed
    int width = 0;
    int height = 0;
    std::uint64_t serial = 0; // 0: no frame yet; grows with every copy
};

// The latest copy into `frame`, unless `frame` already holds it (same
// serial). False when there is none yet.
bool TakeLiveFrame(LiveFrame* frame);

} // namespace platform::render
