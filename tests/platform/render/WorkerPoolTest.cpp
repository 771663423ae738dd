#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/render/WorkerPool.h"

namespace {

using platform::render::WorkerPool;

TEST(WorkerPoolTest, EveryJobRunsOnceInEveryRunFromTheFirst)
{
    for (int threads : {1, 2, 8}) {
        // A fresh pool is used at once, before its threads may have started.
        WorkerPool pool(threads);
        for (int run = 0; run < 200; ++run) {
            std::vector<std::atomic<int>> hits(37);
            auto job = [&](int i) { hits[i].fetch_add(1); };
            pool.Run(37, job);
            for (int i = 0; i < 37; ++i)
                ASSERT_EQ(hits[i].load(), 1) << threads << " threads, run " << run;
        }
    }
}

TEST(WorkerPoolTest, WorkersShareTheJobs)
{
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
        for (int k = 0; k < 200000; ++k)
            x = x + k * 1e-9;
    };
    pool.Run(64, job);
    EXPECT_GT(threads.size(), 1u);
}

TEST(WorkerPoolTest, AStartedRunGoesOnWithoutTheCallerAndEndsBeforeTheNext)
{
    WorkerPool pool(3);
    std::vector<std::atomic<int>> hits(12);
    std::atomic<int> done{0};
    auto first = [&](int i) {
        hits[i].fetch_add(1);
        done.fetch_add(1);
    };
    pool.Start(
        12, [](void* c, int i) { (*static_cast<decltype(first)*>(c))(i); }, &first);
    // The workers finish the jobs while the caller is busy elsewhere.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (done.load() < 12 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(done.load(), 12);

    // A run after a start waits for the started one to end.
    std::atomic<int> seenBefore{-1};
    auto slowFirst = [&](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done.fetch_add(1);
    };
    pool.Start(
        3, [](void* c, int i) { (*static_cast<decltype(slowFirst)*>(c))(i); }, &slowFirst);
    auto second = [&](int) { seenBefore.store(done.load()); };
    pool.Run(2, second);
    EXPECT_EQ(seenBefore.load(), 15);
    pool.Wait();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(hits[i].load(), 1);
}

// The second step of a two-step run starts only when every job of the first
// has ended, and sees what they wrote; the workers run both steps without
// the caller, on any number of threads.
TEST(WorkerPoolTest, TheSecondStepOfARunSeesEveryJobOfTheFirstDone)
{
    struct Steps {
        std::vector<int> written = std::vector<int>(24, 0);
        std::atomic<int> firstEnded{0};
        std::atomic<int> secondRan{0};
        std::atomic<int> early{0};
        std::atomic<int> wrongSum{0};
    };
    for (int threads : {1, 2, 5}) {
        WorkerPool pool(threads);
        for (int run = 0; run < 100; ++run) {
            Steps steps;
            auto first = [](void* c, int i) {
                auto* s = static_cast<Steps*>(c);
                // Uneven jobs, so that some threads reach the second step early.
                if (i % 7 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                s->written[i] = i + 1;
                s->firstEnded.fetch_add(1);
            };
            auto second = [](void* c, int) {
                auto* s = static_cast<Steps*>(c);
                if (s->firstEnded.load() != 24)
                    s->early.fetch_add(1);
                int sum = 0;
                for (int v : s->written)
                    sum += v;
                if (sum != 24 * 25 / 2)
                    s->wrongSum.fetch_add(1);
                s->secondRan.fetch_add(1);
            };
            pool.Start(24, first, 9, second, &steps);
            if (threads > 1) {
                // Both steps end without the caller joining in.
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (steps.secondRan.load() < 9 && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
            }
            pool.Wait();
            ASSERT_EQ(steps.secondRan.load(), 9) << threads << " threads, run " << run;
            ASSERT_EQ(steps.early.load(), 0) << threads << " threads, run " << run;
            ASSERT_EQ(steps.wrongSum.load(), 0) << threads << " threads, run " << run;
        }
    }
}

} // namespace
