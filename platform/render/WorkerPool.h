// A fixed set of worker threads that run numbered jobs together with the
// calling thread. Threads start once and wait between runs, polling for some
// tens of microseconds and then sleeping, since a frame hands them work several
// times in quick succession but an idle screen seldom does.
// Each step's jobs are split into one share of consecutive jobs per thread,
// the same from run to run, so that while the threads keep pace job i of
// every batch runs on one thread, whose cache still holds what the job wrote
// the time before (a band's rows, a set-up group's buffers). A thread done
// with its own share takes jobs from the others', so a worker that the
// system has not scheduled yet, or that is still waking, holds up nobody.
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

    // Starts job(context, i) for every i in [0, count) on the workers and
    // returns at once (after running them, with no workers or one job). Wait joins in
    // and returns when all are done; it must come before the next run and
    // before `context` goes.
    void Start(int count, Job job, void* context);
    // The same, and once all those are done, thenJob(context, i) for every
    // i in [0, thenCount): two steps, the second reading what the first
    // wrote, with no need for the caller between them.
    void Start(int count, Job job, int thenCount, Job thenJob, void* context);
    void Wait();

private:
    void Begin(int count, Job job, int thenCount, Job thenJob, void* context);
    void WorkerLoop(int self);
    // Runs jobs of the current run until none is left, its own share first.
    void TakeJobs(int self);
    // Runs the jobs of one step left in the shares of threads self, self + 1,
    // ..., wrapping round; `step` 0 is the first step, 1 the second.
    void TakeStep(int step, int self, Job job);
    void AwaitWorkers();
    void AwaitFirstStep();

    std::vector<std::thread> workers_;
    Job job_ = nullptr;
    Job thenJob_ = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
    int thenCount_ = 0;
    std::atomic<int> firstStepDone_{0};
    bool started_ = false;  // a background run has not been waited for
    // The next job of each thread's share and the end of the share, per
    // step, each on a cache line of its own.
    struct alignas(64) RunCursor {
        std::atomic<int> next{0};
        int end = 0;
    };
    std::vector<RunCursor> cursors_[2];
    std::atomic<int> idleWorkers_{0};
    std::atomic<std::uint32_t> generation_{0};
    std::atomic<bool> stopping_{false};
};

} // namespace platform::render
