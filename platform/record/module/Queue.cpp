/*
 * Hands frames and sound to a worker through slots allocated once and reused. A push takes a free
 * slot, fills it and queues an Item with its index; the worker gets it from Pop and must give it
 * back with Release. Sound gathers in one open slot, queued when a frame, a gap in the sound or
 * Close follows, or when more sound finds it full. One mutex guards the shared state; `itemReady`
 * wakes the worker and `roomReady` a push waiting for a slot.
 */
#include "platform/record/module/Queue.h"

#include <algorithm>
#include <cstring>

namespace platform::record {

bool Queue::Init(int frameSlotCount, int soundSlotCount, int framesPerSoundSlot)
{
    // Takes no lock, so it has to finish before other threads use the queue.
    if (frameSlotCount < 1 || soundSlotCount < 1 || framesPerSoundSlot < 1)
        return false;
    frameSlots = frameSlotCount;
    soundSlotFrames = framesPerSoundSlot;
    sounds.assign(static_cast<std::size_t>(soundSlotCount), SoundSlot{});
    for (SoundSlot& slot : sounds)
        slot.samples.resize(static_cast<std::size_t>(framesPerSoundSlot) * 2);
    freeSounds.clear();
    for (int i = soundSlotCount - 1; i >= 0; --i)
        freeSounds.push_back(i);
    freeFrames.reserve(static_cast<std::size_t>(frameSlotCount));
    // A place for every slot and one for the End item: 4 frame and 8 sound slots give 13. A slot
    // is queued at most once at a time, so PushItem needs no check for a full ring.
    items.assign(static_cast<std::size_t>(frameSlotCount + soundSlotCount + 1), Item{});
    return true;
}

// A slot free in `freeSlots` (the frames' or the sounds').
bool Queue::Room(const std::vector<int>& freeSlots, bool wait, std::unique_lock<std::mutex>& lock)
{
    // The lock is released while waiting. A refusal ends the wait too, or the caller could sleep
    // on after the worker gave up.
    if (wait)
        roomReady.wait(lock, [&] { return refusing || !freeSlots.empty(); });
    return !refusing && !freeSlots.empty();
}

void Queue::PushItem(Item item)
{
    // The caller holds the lock. In a ring of 13 with the head at 11 and 3 items queued, the new
    // one goes to (11 + 3) % 13 = 1.
    items[(itemHead + itemCount) % items.size()] = item;
    ++itemCount;
    itemReady.notify_one();
}

bool Queue::PushFrame(const std::uint32_t* pixels, int width, int height, int pitchBytes, std::uint32_t shownAt,
                      bool wait)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (closed || refusing)
        return false;
    if (frames.empty()) {
        // The first frame sets the size of every slot.
        frameWidth = width;
        frameHeight = height;
        frames.assign(static_cast<std::size_t>(frameSlots), FrameSlot{});
        for (FrameSlot& slot : frames)
            slot.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int i = frameSlots - 1; i >= 0; --i)
            freeFrames.push_back(i);
    }
    // The size is checked first, so a frame that can never fit is turned away without waiting for
    // a slot.
    if (width != frameWidth || height != frameHeight || !Room(freeFrames, wait, lock))
        return false;
    const int slot = freeFrames.back();
    freeFrames.pop_back();
    FrameSlot& frame = frames[static_cast<std::size_t>(slot)];
    // The copy is made outside the lock: the slot is ours until pushed.
    lock.unlock();
    const auto* source = reinterpret_cast<const unsigned char*>(pixels);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
    // Copied row by row because the source rows may be padded; the slot's rows lie close together.
    for (int y = 0; y < height; ++y)
        std::memcpy(frame.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                    source + static_cast<std::ptrdiff_t>(y) * pitchBytes, rowBytes);
    frame.shownAt = shownAt;
    lock.lock();
    // Sound mixed before the frame was shown goes to the worker first.
    PublishOpenSound();
    PushItem(Item{Kind::Frame, slot});
    return true;
}

void Queue::PublishOpenSound()
{
    if (openSound < 0)
        return;
    PushItem(Item{Kind::Sound, openSound});
    openSound = -1;
}

void Queue::PushSound(std::uint32_t tapStart, std::int64_t firstFrame, const std::int16_t* samples, int count,
                      bool wait)
{
    std::unique_lock<std::mutex> lock(mutex);
    while (count > 0 && !closed) {
        if (openSound >= 0) {
            const SoundSlot& open = sounds[static_cast<std::size_t>(openSound)];
            // An open slot starting at 1000 with 480 frames is continued just by sound starting at
            // 1480 from the same `tapStart`. Anything else opens a new slot, since a slot records
            // a single start.
            const bool continues = open.tapStart == tapStart && open.firstFrame + open.frames == firstFrame;
            if (!continues || open.frames == soundSlotFrames)
                PublishOpenSound();
        }
        if (openSound < 0) {
            // Without room the rest of this sound is dropped. A refusal ends up here too, as
            // Refuse has taken the open slot away.
            if (!Room(freeSounds, wait, lock))
                return;
            openSound = freeSounds.back();
            freeSounds.pop_back();
            SoundSlot& slot = sounds[static_cast<std::size_t>(openSound)];
            slot.tapStart = tapStart;
            slot.firstFrame = firstFrame;
            slot.frames = 0;
        }
        SoundSlot& slot = sounds[static_cast<std::size_t>(openSound)];
        // If 1000 of 1024 frames are filled and 100 arrive, 24 go in here and the next round puts
        // 76 in a new slot.
        const int taken = std::min(count, soundSlotFrames - slot.frames);
        std::memcpy(slot.samples.data() + static_cast<std::size_t>(slot.frames) * 2, samples,
                    static_cast<std::size_t>(taken) * 2 * sizeof(std::int16_t));
        slot.frames += taken;
        samples += static_cast<std::ptrdiff_t>(taken) * 2;
        firstFrame += taken;
        count -= taken;
    }
}

void Queue::Close()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (closed)
        return;
    // Queued before End, so that the last sound is not left behind.
    PublishOpenSound();
    closed = true;
    PushItem(Item{Kind::End, -1});
}

Queue::Item Queue::Pop()
{
    std::unique_lock<std::mutex> lock(mutex);
    itemReady.wait(lock, [this] { return itemCount > 0; });
    // Just the item is copied; its slot stays out of the free lists until Release.
    const Item item = items[itemHead];
    itemHead = (itemHead + 1) % items.size();
    --itemCount;
    return item;
}

void Queue::Release(Item item)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (item.kind == Kind::Frame)
        freeFrames.push_back(item.slot);
    else if (item.kind == Kind::Sound)
        freeSounds.push_back(item.slot);
    // Waits for frame slots and for sound slots share this condition, so waking a single waiter
    // could pick one whose list is still empty.
    roomReady.notify_all();
}

void Queue::Refuse(const std::string& reason)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (refusing)
        return;
    refusing = true;
    refusal = reason;
    // Sound not yet queued is discarded. Items already queued stay, and their slots come back
    // through Release.
    if (openSound >= 0) {
        freeSounds.push_back(openSound);
        openSound = -1;
    }
    roomReady.notify_all();
}

bool Queue::TakeRefusal(std::string* reason)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The reason is handed out once; later calls return false, though Refusing stays true.
    if (!refusing || refusalTaken)
        return false;
    refusalTaken = true;
    *reason = refusal;
    return true;
}

bool Queue::Refusing()
{
    std::lock_guard<std::mutex> lock(mutex);
    return refusing;
}

} // namespace platform::record
