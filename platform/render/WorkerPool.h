// A fixed set of worker threads that run numbered jobs together with the
// calling thread. Threads start once and wait between runs, polling for a
// few microseconds and then sleeping, since a frame hands them work several
// times in quick succession but an idle screen seldom does.
// Jobs are dealt out in turn (thread k takes jobs k, k + n, ...), not taken
// by whoever comes first: a worker that was asleep would otherwise find its
// share already done by the calling thread, and the run would be serial.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace platform::render {

class WorkerPool {
public:
    using Job = void (*)(void* context, int index);

    // `threads` counts the calling thread: 1 runs everything inline.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int Threads() const { return static_cast<int>(workers_.size()) + 1; }

    // Runs job(context, i) for every i in [0, count) and returns when all are done.
    void Run(int count, Job job, void* context);

    template <typename F>
    void Run(int count, F& f) {
        Run(count, [](void* c, int i) { (*static_cast<F*>(c))(i); }, &f);
    }

private:
    void WorkerLoop(int participant);
    void RunShare(int participant);

    std::vector<std::thread> workers_;
    Job job_ = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
    std::atomic<int> idleWorkers_{0};
    std::atomic<std::uint32_t> generation_{0};
    std::atomic<bool> stopping_{false};
};

} // namespace platform::render
