/*
 * Compares the figures read for the running process with what the test knows of itself, then feeds
 * made-up readings and times to the share calculation, so those results are exact and need no
 * waiting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "platform/http/ProcessStats.h"

TEST(ProcessStats, ReadsThisProcess)
{
    const platform::http::ProcessStats before = platform::http::ReadProcessStats();
    EXPECT_GT(before.residentBytes, 1 << 20);
    const double now = static_cast<double>(std::time(nullptr));
    // The slack of two seconds allows for a clock read in whole seconds.
    EXPECT_LE(before.startTimeSeconds, now + 2);
    EXPECT_GT(before.startTimeSeconds, now - 24 * 3600);
    // Some processor time, spent on purpose.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    // Volatile keeps the compiler from removing a loop that has no other effect.
    volatile unsigned spin = 0;
    while (std::chrono::steady_clock::now() < until)
        spin = spin + 1;
    const platform::http::ProcessStats after = platform::http::ReadProcessStats();
    // Half of the 100 ms is enough, since other processes may take the processor meanwhile.
    EXPECT_GE(after.cpuSeconds - before.cpuSeconds, 0.05);
    EXPECT_DOUBLE_EQ(after.startTimeSeconds, before.startTimeSeconds);
}

TEST(ProcessorShare, ComparesReadingsASecondOrMoreApart)
{
    using std::chrono::milliseconds;
    platform::http::ProcessorShare share;
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    platform::http::ProcessStats stats;
    stats.cpuSeconds = 10;
    EXPECT_EQ(share.Percent(stats, start), 0);
    stats.cpuSeconds = 10.5;
    EXPECT_EQ(share.Percent(stats, start + milliseconds(500)), 0) << "half a second is too short to tell";
    stats.cpuSeconds = 11;
    // One second of processor time in two seconds is 50 percent. The reading at 500 ms must not
    // have become the new base, or this would be 0.5 s in 1.5 s, about 33 percent.
    EXPECT_DOUBLE_EQ(share.Percent(stats, start + milliseconds(2000)), 50);
    stats.cpuSeconds = 13;
    EXPECT_DOUBLE_EQ(share.Percent(stats, start + milliseconds(3000)), 200) << "two threads busy";
    EXPECT_DOUBLE_EQ(share.Percent(stats, start + milliseconds(3100)), 200) << "the last share until the next";
}
