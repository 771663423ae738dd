// Frames written as PNG files off the frame path. The presenting thread
// copies each frame into one of a few slots and goes on; worker threads
// encode and write them. When every slot is taken the presenting thread
// waits for one, so a run holds a few frames in memory however slow the disk.
// A frame the same as the one before is not encoded again: its file gets
// the bytes of the one before. Each file is encoded on its own with the same
// settings, so the files are the same whatever the number of workers.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::render {

class DumpWriter {
public:
    DumpWriter() = default;
    ~DumpWriter();
    DumpWriter(const DumpWriter&) = delete;
    DumpWriter& operator=(const DumpWriter&) = delete;

    // Writes frames of `width` x `height` to `dir`/frame-NNNNNN.png with
    // `workers` threads; the slots' memory is taken here, once.
    void Start(const std::string& dir, int width, int height, int workers);
    bool Started() const { return !threads_.empty(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Queues frame number `frame`; dropped once a file has failed.
    void Submit(long frame, const std::uint32_t* pixels, int pitchBytes);
    // Waits until every queued frame is written and stops the workers; safe
    // to repeat.
    void Finish();
    // The first file (in frame order) that could not be written, and why.
    bool Failed(std::string* file, std::string* reason);
    // Frames written with the bytes of the frame before (tests).
    long Repeats() const { return repeats_; }

private:
    // A frame's pixels and, once encoded, its file's bytes. It is free again
    // when its own frame and every repeat of it are written.
    struct Slot {
        std::vector<std::uint32_t> pixels;
        std::vector<std::uint8_t> png;
        bool encoded = false;
        int users = 0;
    };
    struct Job {
        Slot* slot;
        long frame;
        bool repeat;
    };
    bool SameAsLast(const std::uint32_t* pixels, int pitchBytes) const;
    void Queue(const Job& job, std::unique_lock<std::mutex>& lock);
    void Work();
    bool Wanted(long frame) const;
    void Encode(Slot& slot, long frame);
    void WriteFile(const Slot& slot, long frame);
    void Release(Slot& slot);
    void NoteFailure(long frame, const std::string& file, const std::string& reason);

    std::string dir_;
    int width_ = 0;
    int height_ = 0;
    std::vector<Slot> slots_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable work_;     // a job was queued, or the writer stops
    std::condition_variable freed_;    // a slot or a place in the queue came free
    std::condition_variable encoded_;  // a slot's bytes are ready
    // Jobs in order, in a ring of fixed size: the queue never allocates.
    std::vector<Job> jobs_;
    std::size_t firstJob_ = 0;
    std::size_t jobCount_ = 0;
    std::vector<Slot*> free_;
    Slot* last_ = nullptr;  // the slot of the frame submitted last (presenting thread)
    long repeats_ = 0;
    bool stopping_ = false;
    bool failed_ = false;
    long failedFrame_ = 0;
    std::string failedFile_;
    std::string failedReason_;
};

} // namespace platform::render
