#include "platform/output/DumpWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/output/PngFile.h"

namespace platform::render {

namespace {

// Enough slots that every worker has one while the presenting thread fills
// the next.
constexpr int kSpareSlots = 2;
// Repeats take no slot; the queue still stays this short.
constexpr int kJobsPerSlot = 8;

std::string FramePath(const std::string& dir, long frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06ld.png", frame);
    return (std::filesystem::path(dir) / name).string();
}

} // namespace

DumpWriter::~DumpWriter()
{
    Finish();
}

void DumpWriter::Start(const std::string& dir, int width, int height, int workers)
{
    Finish();
    dir_ = dir;
    width_ = width;
    height_ = height;
    stopping_ = false;
    last_ = nullptr;
    const int count = std::max(1, workers);
    slots_.assign(static_cast<std::size_t>(count + kSpareSlots), Slot{});
    free_.clear();
    for (Slot& slot : slots_) {
        slot.pixels.resize(static_cast<std::size_t>(width) * height);
        free_.push_back(&slot);
    }
    jobs_.assign(slots_.size() * kJobsPerSlot, Job{nullptr, 0, false});
    firstJob_ = 0;
    jobCount_ = 0;
    for (int i = 0; i < count; ++i)
        threads_.emplace_back(&DumpWriter::Work, this);
}

bool DumpWriter::SameAsLast(const std::uint32_t* pixels, int pitchBytes) const
{
    if (!last_)
        return false;
    const auto* base = reinterpret_cast<const std::uint8_t*>(pixels);
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y)
        if (std::memcmp(last_->pixels.data() + static_cast<std::size_t>(y) * width_,
                        base + static_cast<std::size_t>(y) * pitchBytes, rowBytes) != 0)
            return false;
    return true;
}

void DumpWriter::Submit(long frame, const std::uint32_t* pixels, int pitchBytes)
{
    // Only this thread writes a slot's pixels, so the last frame's stay as
    // they were until a later frame takes its slot.
    if (SameAsLast(pixels, pitchBytes)) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (failed_)
            return;
        // Written and free already, it still holds its bytes: take it back.
        if (last_->users++ == 0)
            free_.erase(std::find(free_.begin(), free_.end(), last_));
        Queue(Job{last_, frame, true}, lock);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [&] { return !free_.empty() || failed_; });
    if (failed_)
        return;
    Slot* slot = free_.back();
    free_.pop_back();
    lock.unlock();
    const auto* base = reinterpret_cast<const std::uint8_t*>(pixels);
    for (int y = 0; y < height_; ++y)
        std::memcpy(slot->pixels.data() + static_cast<std::size_t>(y) * width_,
                    base + static_cast<std::size_t>(y) * pitchBytes, static_cast<std::size_t>(width_) * 4);
    slot->encoded = false;
    slot->users = 1;
    last_ = slot;
    lock.lock();
    Queue(Job{slot, frame, false}, lock);
}

void DumpWriter::Queue(const Job& job, std::unique_lock<std::mutex>& lock)
{
    freed_.wait(lock, [&] { return jobCount_ < jobs_.size() || failed_; });
    if (failed_) {
        Release(*job.slot);
        return;
    }
    jobs_[(firstJob_ + jobCount_) % jobs_.size()] = job;
    ++jobCount_;
    if (job.repeat)
        ++repeats_;
    work_.notify_one();
}

void DumpWriter::Finish()
{
    if (threads_.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
}

bool DumpWriter::Failed(std::string* file, std::string* reason)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) {
        *file = failedFile_;
        *reason = failedReason_;
    }
    return failed_;
}

// Workers leave only when the queue is empty, so Finish writes everything.
// A repeat waits for its frame's bytes, which a worker is already making:
// the jobs are taken in order.
void DumpWriter::Work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return jobCount_ > 0 || stopping_; });
        if (jobCount_ == 0)
            return;
        const Job job = jobs_[firstJob_];
        firstJob_ = (firstJob_ + 1) % jobs_.size();
        --jobCount_;
        freed_.notify_one();
        if (job.repeat) {
            encoded_.wait(lock, [&] { return job.slot->encoded; });
        } else {
            if (Wanted(job.frame)) {
                lock.unlock();
                Encode(*job.slot, job.frame);
                lock.lock();
            } else {
                job.slot->png.clear();
            }
            job.slot->encoded = true;
            encoded_.notify_all();
        }
        const bool write = Wanted(job.frame) && !job.slot->png.empty();
        lock.unlock();
        if (write)
            WriteFile(*job.slot, job.frame);
        lock.lock();
        Release(*job.slot);
    }
}

// With the lock held. Frames before the one that failed are still written,
// so that the failure told is the first in frame order.
bool DumpWriter::Wanted(long frame) const
{
    return !failed_ || frame < failedFrame_;
}

void DumpWriter::Encode(Slot& slot, long frame)
{
    std::string reason;
    if (!EncodePng(slot.pixels.data(), width_, height_, width_ * 4, kFramePng, &slot.png, &reason)) {
        slot.png.clear();
        NoteFailure(frame, FramePath(dir_, frame), reason);
    }
}

void DumpWriter::WriteFile(const Slot& slot, long frame)
{
    const std::string path = FramePath(dir_, frame);
    std::string reason;
    if (!WriteWholeFile(path, slot.png, &reason))
        NoteFailure(frame, path, reason);
}

// With the lock held.
void DumpWriter::Release(Slot& slot)
{
    if (--slot.users > 0)
        return;
    free_.push_back(&slot);
    freed_.notify_all();
}

void DumpWriter::NoteFailure(long frame, const std::string& file, const std::string& reason)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_ && failedFrame_ <= frame)
        return;
    failed_ = true;
    failedFrame_ = frame;
    failedFile_ = file;
    failedReason_ = reason;
    freed_.notify_all();
}

} // namespace platform::render
