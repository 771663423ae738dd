#include "platform/render/WorkerPool.h"

#include <algorithm>
#include <system_error>

#include "platform/log.h"

namespace platform::render {

namespace {

// Some tens of microseconds of polling before a thread sleeps: a worker that
// has set a batch up is then still awake when the caller, done recording the
// next one, starts rasterising, which a wake-up on a busy machine would
// delay by as long. The gap between frames is far longer, and an idle
// installation must not keep a core busy polling through it.
constexpr int kSpinRounds = 2048;

// The processor's hint that this is a spin-wait: it lets the other thread
// of the core run, and saves power.
inline void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}

// Polls `value` until it differs from `old`, then sleeps on it.
template <typename T>
T AwaitChange(const std::atomic<T>& value, T old)
{
    T now = value.load(std::memory_order_acquire);
    for (int spin = 0; now == old && spin < kSpinRounds; ++spin) {
        Relax();
        now = value.load(std::memory_order_acquire);
    }
    while (now == old) {
        value.wait(old, std::memory_order_acquire);
        now = value.load(std::memory_order_acquire);
    }
    return now;
}

} // namespace

// A thread the system will not give (a process limit, little memory) leaves
// the pool with those it got: the frames take longer, the piece runs on.
WorkerPool::WorkerPool(int threads)
{
    int extra = threads > 1 ? threads - 1 : 0;
    workers_.reserve(extra);
    for (int i = 0; i < extra; ++i) {
        try {
            const int self = i + 1;
            workers_.emplace_back([this, self] { WorkerLoop(self); });
        } catch (const std::system_error& error) {
            log::Error("renderer: only %d of %d threads could be started (%s)", Threads(), threads, error.what());
            break;
        }
    }
    idleWorkers_.store(static_cast<int>(workers_.size()));
    for (std::vector<RunCursor>& cursors : cursors_)
        cursors = std::vector<RunCursor>(static_cast<std::size_t>(Threads()));
}

WorkerPool::~WorkerPool()
{
    Wait();
    stopping_.store(true);
    generation_.fetch_add(1);
    generation_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

// The first step's jobs are all handed out before the second's: a thread
// that takes a job of the second step waits only for the first step's jobs
// still running.
void WorkerPool::TakeJobs(int self)
{
    TakeStep(0, self, job_);
    TakeStep(1, self, thenJob_);
}

void WorkerPool::TakeStep(int step, int self, Job job)
{
    const int threads = Threads();
    for (int k = 0; k < threads; ++k) {
        RunCursor& cursor = cursors_[step][static_cast<std::size_t>((self + k) % threads)];
        for (int i = cursor.next.fetch_add(1, std::memory_order_relaxed); i < cursor.end;
             i = cursor.next.fetch_add(1, std::memory_order_relaxed)) {
            if (step == 0) {
                job(context_, i);
                if (firstStepDone_.fetch_add(1, std::memory_order_release) + 1 == count_ && thenCount_ > 0)
                    firstStepDone_.notify_all();
            } else {
                AwaitFirstStep();
                job(context_, i);
            }
        }
    }
}

void WorkerPool::AwaitFirstStep()
{
    for (int done = firstStepDone_.load(std::memory_order_acquire); done != count_;)
        done = AwaitChange(firstStepDone_, done);
}

void WorkerPool::Begin(int count, Job job, int thenCount, Job thenJob, void* context)
{
    job_ = job;
    thenJob_ = thenJob;
    context_ = context;
    count_ = count;
    thenCount_ = thenCount;
    firstStepDone_.store(0, std::memory_order_relaxed);
    const int threads = Threads();
    const int counts[2] = {count, thenCount};
    for (int step = 0; step < 2; ++step) {
        for (int t = 0; t < threads; ++t) {
            RunCursor& cursor = cursors_[step][static_cast<std::size_t>(t)];
            cursor.next.store(counts[step] * t / threads, std::memory_order_relaxed);
            cursor.end = counts[step] * (t + 1) / threads;
        }
    }
    idleWorkers_.store(0);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
}

// Every worker must have left this run before its fields change again.
void WorkerPool::AwaitWorkers()
{
    int workers = static_cast<int>(workers_.size());
    for (int idle = idleWorkers_.load(std::memory_order_acquire); idle != workers;)
        idle = AwaitChange(idleWorkers_, idle);
}

void WorkerPool::Run(int count, Job job, void* context)
{
    Start(count, job, context);
    Wait();
}

void WorkerPool::Start(int count, Job job, void* context)
{
    Start(count, job, 0, nullptr, context);
}

void WorkerPool::Start(int count, Job job, int thenCount, Job thenJob, void* context)
{
    Wait();
    count = std::max(count, 0);
    thenCount = std::max(thenCount, 0);
    if (count + thenCount == 0)
        return;
    if (workers_.empty() || count + thenCount == 1) {
        for (int i = 0; i < count; ++i)
            job(context, i);
        for (int i = 0; i < thenCount; ++i)
            thenJob(context, i);
        return;
    }
    Begin(count, job, thenCount, thenJob, context);
    started_ = true;
}

void WorkerPool::Wait()
{
    if (!started_)
        return;
    started_ = false;
    TakeJobs(0);
    AwaitWorkers();
}

void WorkerPool::WorkerLoop(int self)
{
    // Not the value now: a run may have started before this thread did.
    std::uint32_t seen = 0;
    for (;;) {
        seen = AwaitChange(generation_, seen);
        if (stopping_.load())
            return;
        TakeJobs(self);
        // Only the last one out wakes the caller, which may be asleep.
        if (idleWorkers_.fetch_add(1, std::memory_order_release) + 1 == static_cast<int>(workers_.size()))
            idleWorkers_.notify_one();
    }
}

} // namespace platform::render
