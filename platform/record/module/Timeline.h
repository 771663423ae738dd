// The recording's time: the video starts with the first frame shown; each
// frame lasts until the next one was shown (the last one as long as the one
// before it), and the sound is laid on the same time, 48 stereo frames per
// millisecond of the clock, with silence where none was mixed.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::record {

constexpr int kSoundRate = 48000;
constexpr int kSoundFramesPerMs = kSoundRate / 1000;

struct FrameTime {
    std::int64_t start = 0; // milliseconds from the first frame
    std::int64_t duration = 0;
};

class Timeline {
public:
    // A frame was shown at `clock`. True when this settles the time of the
    // frame before it, given in `previous`.
    bool FrameShown(std::uint32_t clock, FrameTime* previous);
    // The frame still open at the end; false when no frame was shown.
    bool LastFrame(FrameTime* last);
    // The end of the video so far, in milliseconds from the first frame.
    std::int64_t EndMs() const;

    // Sound mixed from the clock reading `tapStart` on, from its frame
    // `firstFrame`. Sound before the first frame is left out.
    void AddSound(std::uint32_t tapStart, std::int64_t firstFrame, const std::int16_t* samples, int frames);
    // The sound ready for the encoder, from stereo frame SoundTaken() of the
    // recording on; Consume drops what was taken.
    const std::int16_t* ReadySound() const { return pending.data() + 2 * consumed; }
    int ReadyFrames() const { return static_cast<int>(pending.size() / 2 - consumed); }
    void Consume(int frames);
    std::int64_t SoundTaken() const { return soundTaken; }
    // At the end: the sound cut or filled with silence to the video's end.
    void EndSound();

private:
    struct Early {
        std::uint32_t tapStart;
        std::int64_t firstFrame;
        std::vector<std::int16_t> samples;
    };
    void Place(std::int64_t position, const std::int16_t* samples, int frames);
    std::int64_t OpenFrameDuration() const;

    bool started = false;
    std::uint32_t origin = 0;    // the clock when the first frame was shown
    std::int64_t openStart = 0;  // the frame not yet settled
    std::int64_t lastDuration = 0;
    std::vector<Early> early;    // sound that came before the first frame
    std::vector<std::int16_t> pending;
    std::size_t consumed = 0;    // stereo frames at the front of `pending` already taken
    std::int64_t soundTaken = 0; // stereo frames handed on
};

} // namespace platform::record
