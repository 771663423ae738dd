/*
 * Passes the newest presented frame to a reader through one buffer behind a mutex. Offers are
 * ignored until a start has sized that buffer, and again after a stop. An accepted offer
 * overwrites the picture and raises its serial, which a reader's own serial is compared with to
 * skip needless copying.
 */
#include "platform/output/LiveFrame.h"

#include <chrono>
#include <cstring>
#include <mutex>

namespace platform::render {

namespace {

using Clock = std::chrono::steady_clock;

struct Shared {
    std::mutex mutex;
    bool started = false;
    LiveFrame latest;
    // In pixels; a smaller frame fills only the front of latest.pixels, which keeps its full size.
    int capacity = 0;
    Clock::time_point nextCopy;
};

Shared& State()
{
    static Shared shared;
    return shared;
}

} // namespace

void StartLiveFrame(int width, int height)
{
    Shared& shared = State();
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.latest.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    shared.capacity = width * height;
    // The serial is not reset here, so the zero width is what hides an earlier picture until the
    // next copy.
    shared.latest.width = 0;
    shared.latest.height = 0;
    shared.nextCopy = Clock::now();
    shared.started = true;
}

void StopLiveFrame()
{
    Shared& shared = State();
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.started = false;
    shared.latest = LiveFrame{};
    shared.capacity = 0;
}

void OfferLiveFrame(const std::uint32_t* pixels, int width, int height, int pitchBytes)
{
    Shared& shared = State();
    std::unique_lock<std::mutex> lock(shared.mutex, std::try_to_lock);
    // Only the area counts: room for 640 x 480 (307200 pixels) also takes 480 x 640.
    if (!lock.owns_lock() || !shared.started || !pixels || width * height > shared.capacity)
        return;
    const auto now = Clock::now();
    if (now < shared.nextCopy)
        return;
    // Counted from this copy, not from the time it was due, so a stall brings no burst of copies.
    shared.nextCopy = now + std::chrono::milliseconds(kLiveFrameEveryMs);
    const auto* row = reinterpret_cast<const unsigned char*>(pixels);
    for (int y = 0; y < height; ++y, row += pitchBytes)
        std::memcpy(&shared.latest.pixels[static_cast<std::size_t>(y) * width], row, sizeof(std::uint32_t) * width);
    shared.latest.width = width;
    shared.latest.height = height;
    ++shared.latest.serial;
}

bool TakeLiveFrame(LiveFrame* frame)
{
    Shared& shared = State();
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.latest.serial == 0 || shared.latest.width == 0)
        return false;
    if (frame->serial != shared.latest.serial) {
        const std::size_t count = static_cast<std::size_t>(shared.latest.width) * shared.latest.height;
        frame->pixels.assign(shared.latest.pixels.begin(), shared.latest.pixels.begin() + count);
        frame->width = shared.latest.width;
        frame->height = shared.latest.height;
        frame->serial = shared.latest.serial;
    }
    return true;
}

} // namespace platform::render
