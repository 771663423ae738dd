// Where a waveIn device's sound comes from: the microphone through SDL, or
// the file microphone on the clock in use. The device asks, on the
// application's thread, for whole blocks that are complete by now.
#pragma once

#include <cstdint>

namespace platform::sound {

class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    // Starts (or resumes) capturing at `now`.
    virtual void Start(std::uint32_t now) = 0;
    // Stops capturing; what has not formed a whole block is dropped.
    virtual void Stop() = 0;
    // Writes the next `count` samples and answers true when they are all
    // captured by `now`.
    virtual bool NextBlock(std::uint32_t now, std::int16_t* out, int count) = 0;
    // For the message pump's wait: sets `due` to the clock time by which
    // the next block of `count` samples is complete, where the source knows
    // it in advance. A source that cannot know wakes the pump itself when a
    // block completes, and answers false.
    virtual bool NextBlockDue(std::uint32_t, int, std::uint32_t*) { return false; }
    // Looks after the device behind the source (gone, back, silent); called
    // on every pass of the message pump, started or not.
    virtual void Watch() {}
};

} // namespace platform::sound
