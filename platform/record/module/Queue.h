// The bounded queue between the frame path and the recording's worker. All
// of its memory is taken once (the sound slots at Init, the frame slots at
// the first frame), so pushing a frame or a block of sound allocates nothing.
// A producer that finds no room either waits for the worker (on the
// simulated clock, where waiting costs the piece nothing) or drops what it
// brought (on the real clock, where the frames must stay on time).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform::record {

struct FrameSlot {
    std::vector<std::uint32_t> pixels; // rows packed, `width` pixels apart
    std::uint32_t shownAt = 0;         // the clock when the frame was presented
};

// Sound as the mixer made it: 16-bit stereo frames, 48 per millisecond of
// the clock, counted from the clock reading `tapStart`.
struct SoundSlot {
    std::vector<std::int16_t> samples;
    std::uint32_t tapStart = 0;
    std::int64_t firstFrame = 0;
    int frames = 0;
};

class Queue {
public:
    enum class Kind { Frame, Sound, End };
    struct Item {
        Kind kind = Kind::End;
        int slot = -1;
    };

    bool Init(int frameSlots, int soundSlots, int soundSlotFrames);

    // The producers: the application's thread (frames, and the mixer's sound).
    // False when the frame was not taken (no room on the real clock, another
    // size than the first frame's, or the queue refusing).
    bool PushFrame(const std::uint32_t* pixels, int width, int height, int pitchBytes, std::uint32_t shownAt,
                   bool wait);
    // Frames `firstFrame` on; sound that finds no room is dropped as a
    // whole, and the gap it leaves is heard as silence.
    void PushSound(std::uint32_t tapStart, std::int64_t firstFrame, const std::int16_t* samples, int frames, bool wait);
    // No more items: the sound gathered so far goes out, then End.
    void Close();

    // The worker: the next item, in the order pushed (waits for one).
    Item Pop();
    FrameSlot& Frame(int slot) { return frames[static_cast<std::size_t>(slot)]; }
    const SoundSlot& Sound(int slot) const { return sounds[static_cast<std::size_t>(slot)]; }
    int FrameWidth() const { return frameWidth; }
    int FrameHeight() const { return frameHeight; }
    void Release(Item item);
    // From now on producers drop everything at once (the recording ended
    // early); `reason` waits for the application's thread to take it.
    void Refuse(const std::string& reason);

    // The application's thread: the reason of a refusal, once.
    bool TakeRefusal(std::string* reason);
    bool Refusing();

private:
    bool Room(const std::vector<int>& freeSlots, bool wait, std::unique_lock<std::mutex>& lock);
    void PublishOpenSound();
    void PushItem(Item item);

    std::mutex mutex;
    std::condition_variable itemReady;
    std::condition_variable roomReady;
    std::vector<FrameSlot> frames;
    std::vector<int> freeFrames;
    int frameSlots = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<SoundSlot> sounds;
    std::vector<int> freeSounds;
    int soundSlotFrames = 0;
    int openSound = -1; // the slot being filled by the mixer
    std::vector<Item> items; // a ring
    std::size_t itemHead = 0;
    std::size_t itemCount = 0;
    bool closed = false;
    bool refusing = false;
    bool refusalTaken = false;
    std::string refusal;
};

} // namespace platform::record
