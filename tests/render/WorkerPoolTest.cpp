#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/render/WorkerPool.h"

namespace {

using platform::render::WorkerPool;

TEST(WorkerPoolTest, EveryJobRunsOnceInEveryRunFromTheFirst) {
    for (int threads : {1, 2, 8}) {
        // A fresh pool is used at once, before its threads may have started.
        WorkerPool pool(threads);
        for (int run = 0; run < 200; ++run) {
            std::vector<std::atomic<int>> hits(37);
            auto job = [&](int i) { hits[i].fetch_add(1); };
            pool.Run(37, job);
            for (int i = 0; i < 37; ++i) ASSERT_EQ(hits[i].load(), 1) << threads << " threads, run " << run;
        }
    }
}

TEST(WorkerPoolTest, WorkersShareTheJobs) {
    WorkerPool pool(4);
    std::mutex lock;
    std::set<std::thread::id> threads;
    auto job = [&](int) {
        {
            std::lock_guard<std::mutex> guard(lock);
            threads.insert(std::this_thread::get_id());
        }
        // Long enough that one thread alone cannot take every job first.
        volatile double x = 0;
        for (int k = 0; k < 200000; ++k) x = x + k * 1e-9;
    };
    pool.Run(64, job);
    EXPECT_GT(threads.size(), 1u);
}

} // namespace
