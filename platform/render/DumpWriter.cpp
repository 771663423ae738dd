/*
 * Saves frames as PNG files on worker threads so that the presenting thread only pays for a copy.
 * Submit takes a free slot, fills it and queues it; a worker encodes and writes it, then returns
 * the slot. The mutex guards both lists and the failure record, while the pixels are touched
 * outside it. Start must come before Submit, and Finish drains the queue and joins the workers.
 */
#include "platform/render/DumpWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/render/PngFile.h"

namespace platform::render {

namespace {

// Enough slots that every worker has one while the presenting thread fills
// the next.
constexpr int kSpareSlots = 2;

std::string FramePath(const std::string& dir, long frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06ld.png", frame);
    return (std::filesystem::path(dir) / name).string();
}

}  // namespace

DumpWriter::~DumpWriter() { Finish(); }

void DumpWriter::Start(const std::string& dir, int width, int height, int workers) {
    Finish();
    dir_ = dir;
    width_ = width;
    height_ = height;
    stopping_ = false;
    const int count = std::max(1, workers);
    // With 4 workers this makes 6 slots; 0 workers still gives one thread and 3 slots. The lists
    // hold pointers into this vector, so it must not be resized while workers run.
    slots_.assign(static_cast<std::size_t>(count + kSpareSlots), Slot{});
    free_.clear();
    for (Slot& slot : slots_) {
        slot.pixels.resize(static_cast<std::size_t>(width) * height);
        free_.push_back(&slot);
    }
    for (int i = 0; i < count; ++i) threads_.emplace_back(&DumpWriter::Work, this);
}

void DumpWriter::Submit(long frame, const std::uint32_t* pixels, int pitchBytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Blocks while every slot is queued or being written, which bounds memory; a failure also ends
    // the wait, and the frame is then dropped.
    freed_.wait(lock, [&] { return !free_.empty() || failed_; });
    if (failed_) return;
    Slot* slot = free_.back();
    free_.pop_back();
    // The slot is now in neither list, so this thread alone owns it and can copy without holding
    // up the workers.
    lock.unlock();
    const auto* base = reinterpret_cast<const std::uint8_t*>(pixels);
    for (int y = 0; y < height_; ++y)
        std::memcpy(slot->pixels.data() + static_cast<std::size_t>(y) * width_,
                    base + static_cast<std::size_t>(y) * pitchBytes, static_cast<std::size_t>(width_) * 4);
    slot->frame = frame;
    lock.lock();
    queued_.push_back(slot);
    work_.notify_one();
}

void DumpWriter::Finish() {
    if (threads_.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

bool DumpWriter::Failed(std::string* file, std::string* reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) {
        *file = failedFile_;
        *reason = failedReason_;
    }
    return failed_;
}

// Workers leave only when the queue is empty, so Finish writes everything.
void DumpWriter::Work() {
    std::vector<std::uint8_t> png;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return !queued_.empty() || stopping_; });
        if (queued_.empty()) return;
        Slot* slot = queued_.front();
        queued_.pop_front();
        // After a failure, queued frames are still taken and their slots recycled, but no longer
        // written.
        const bool wanted = !failed_;
        lock.unlock();
        if (wanted) Write(*slot, png);
        lock.lock();
        free_.push_back(slot);
        freed_.notify_one();
    }
}

void DumpWriter::Write(Slot& slot, std::vector<std::uint8_t>& png) {
    const std::string path = FramePath(dir_, slot.frame);
    std::string reason;
    // A failed encode skips the file write, so `reason` comes from the step that failed.
    if (!EncodePng(slot.pixels.data(), width_, height_, width_ * 4, kFramePng, &png, &reason) ||
        !WriteWholeFile(path, png, &reason))
        NoteFailure(slot.frame, path, reason);
}

void DumpWriter::NoteFailure(long frame, const std::string& file, const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Workers finish out of order, so the lowest frame wins: a failure at 9 replaces one at 12,
    // but not the reverse.
    if (failed_ && failedFrame_ <= frame) return;
    failed_ = true;
    failedFrame_ = frame;
    failedFile_ = file;
    failedReason_ = reason;
    freed_.notify_all();
}

}  // namespace platform::render
