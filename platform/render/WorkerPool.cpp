#include "platform/render/WorkerPool.h"

namespace platform::render {

namespace {

// Some microseconds of polling before a worker sleeps: the gap between
// two runs within a frame is shorter, the gap between frames far longer.
constexpr int kSpinRounds = 4000;

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

WorkerPool::WorkerPool(int threads) {
    int extra = threads > 1 ? threads - 1 : 0;
    workers_.reserve(extra);
    idleWorkers_.store(extra);
    for (int i = 0; i < extra; ++i) workers_.emplace_back([this, i] { WorkerLoop(i + 1); });
}

WorkerPool::~WorkerPool() {
    stopping_.store(true);
    generation_.fetch_add(1);
    generation_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void WorkerPool::RunShare(int participant) {
    int participants = Threads();
    for (int i = participant; i < count_; i += participants) job_(context_, i);
}

void WorkerPool::Run(int count, Job job, void* context) {
    if (count <= 0) return;
    if (workers_.empty() || count == 1) {
        for (int i = 0; i < count; ++i) job(context, i);
        return;
    }
    job_ = job;
    context_ = context;
    count_ = count;
    idleWorkers_.store(0);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    RunShare(0);
    // Every worker must have left this run before its fields change again.
    int workers = static_cast<int>(workers_.size());
    while (idleWorkers_.load(std::memory_order_acquire) != workers) Relax();
}

void WorkerPool::WorkerLoop(int participant) {
    // Not the value now: a run may have started before this thread did.
    std::uint32_t seen = 0;
    for (;;) {
        std::uint32_t now = generation_.load(std::memory_order_acquire);
        for (int spin = 0; now == seen && spin < kSpinRounds; ++spin) {
            Relax();
            now = generation_.load(std::memory_order_acquire);
        }
        if (now == seen) {
            generation_.wait(seen, std::memory_order_acquire);
            continue;
        }
        seen = now;
        if (stopping_.load()) return;
        RunShare(participant);
        idleWorkers_.fetch_add(1, std::memory_order_release);
    }
}

} // namespace platform::render
