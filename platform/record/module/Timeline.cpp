#include "platform/record/module/Timeline.h"

#include <algorithm>

namespace platform::record {
namespace {

// A video of a single frame shows it for one frame of the piece's pace.
constexpr std::int64_t kLoneFrameMs = 51;

// Milliseconds from `from` to `to` on the 32-bit clock, which wraps.
std::int64_t Since(std::uint32_t from, std::uint32_t to)
{
    return static_cast<std::int32_t>(to - from);
}

} // namespace

bool Timeline::FrameShown(std::uint32_t clock, FrameTime* previous)
{
    if (!started) {
        started = true;
        origin = clock;
        openStart = 0;
        for (const Early& sound : early)
            AddSound(sound.tapStart, sound.firstFrame, sound.samples.data(), static_cast<int>(sound.samples.size() / 2));
        early.clear();
        return false;
    }
    // A clock that stood still (or ran back) still gives each frame a tick.
    const std::int64_t start = std::max(Since(origin, clock), openStart + 1);
    previous->start = openStart;
    previous->duration = start - openStart;
    lastDuration = previous->duration;
    openStart = start;
    return true;
}

bool Timeline::LastFrame(FrameTime* last)
{
    if (!started)
        return false;
    last->start = openStart;
    last->duration = OpenFrameDuration();
    return true;
}

std::int64_t Timeline::EndMs() const
{
    return openStart + OpenFrameDuration();
}

// The frame still open lasts as long as the one before it.
std::int64_t Timeline::OpenFrameDuration() const
{
    return lastDuration > 0 ? lastDuration : kLoneFrameMs;
}

void Timeline::AddSound(std::uint32_t tapStart, std::int64_t firstFrame, const std::int16_t* samples, int frames)
{
    if (frames <= 0)
        return;
    if (!started) {
        early.push_back(Early{tapStart, firstFrame, std::vector<std::int16_t>(samples, samples + 2 * frames)});
        return;
    }
    Place(Since(origin, tapStart) * kSoundFramesPerMs + firstFrame, samples, frames);
}

// Lays sound at `position` (stereo frames from the first frame): what comes
// before the recording or over sound already laid is dropped, and a gap
// before it is filled with silence.
void Timeline::Place(std::int64_t position, const std::int16_t* samples, int frames)
{
    const std::int64_t end = soundTaken + ReadyFrames();
    const std::int64_t skip = std::max<std::int64_t>(0, end - position);
    if (skip >= frames)
        return;
    if (position > end)
        pending.resize(pending.size() + static_cast<std::size_t>(position - end) * 2, 0);
    pending.insert(pending.end(), samples + skip * 2, samples + static_cast<std::ptrdiff_t>(frames) * 2);
}

void Timeline::Consume(int frames)
{
    frames = std::min(frames, ReadyFrames());
    consumed += static_cast<std::size_t>(frames);
    soundTaken += frames;
    // What was taken is let go of now and then, not at every packet.
    if (consumed >= static_cast<std::size_t>(kSoundRate)) {
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(consumed) * 2);
        consumed = 0;
    }
}

void Timeline::EndSound()
{
    const std::int64_t total = EndMs() * kSoundFramesPerMs;
    const std::int64_t ready = std::max<std::int64_t>(0, total - soundTaken);
    pending.resize((consumed + static_cast<std::size_t>(ready)) * 2, 0);
}

} // namespace platform::record
