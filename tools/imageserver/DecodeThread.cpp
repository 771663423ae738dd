/*
 * The owner and one worker thread share a single job slot guarded by mutex. Start puts a path in
 * it, Run decodes that file with the mutex released and stores the result, and Take empties the
 * slot so that Start accepts another path. The flags give its state: started alone while a decode
 * is pending or running, both started and finished while a result waits for Take.
 */
#include "tools/imageserver/DecodeThread.h"

#include <signal.h>
#include <time.h>

#include "tools/imageserver/PictureReader.h"

namespace {

std::uint64_t MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

} // namespace

DecodeThread::~DecodeThread()
{
    if (!thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    // The worker may be waiting or decoding: the notify ends a wait, and cancel, read during the
    // decode without the mutex, ends a decode. Without both, join could block for long.
    cancel = true;
    wake.notify_one();
    thread.join();
}

bool DecodeThread::Start(const std::string& file)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (started)
        return false;
    started = true;
    finished = false;
    path = file;
    startedMs = MonotonicMs();
    // The first Start creates the thread and later ones reuse it. Run cannot get past its own lock
    // until this method releases the mutex.
    if (!thread.joinable())
        thread = std::thread(&DecodeThread::Run, this);
    wake.notify_one();
    return true;
}

bool DecodeThread::Busy() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return started;
}

std::uint64_t DecodeThread::BusyForMs() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return started ? MonotonicMs() - startedMs : 0;
}

bool DecodeThread::Take(Result* taken)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!started || !finished)
        return false;
    *taken = std::move(result);
    result = Result{};
    started = false;
    finished = false;
    return true;
}

void DecodeThread::Run()
{
    // Termination signals are for the serving thread, whose wait they end.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    const platform::image::Budget budget = PictureBudget(&cancel);
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // Testing finished keeps the worker from decoding the same path again while its result is
        // still untaken.
        wake.wait(lock, [this] { return stopping || (started && !finished); });
        if (stopping)
            return;
        Result decode;
        decode.path = path;
        lock.unlock();
        platform::image::Image image;
        decode.decoded = DecodeImageFile(decode.path, &image, &decode.notes, &budget, &decode.passing);
        if (decode.decoded)
            decode.picture = ToPicture(image);
        lock.lock();
        result = std::move(decode);
        finished = true;
    }
}
