/*
 * Feeds the retry timing made-up clock values instead of really waiting, so each limit is checked
 * to the millisecond.
 */
#include <gtest/gtest.h>

#include "network/LinkRetry.h"

TEST(LinkRetry, WaitsDoubleFromOneSecondToThirtyAndStartOverOnceRegistered)
{
    LinkRetry retry;
    DWORD now = 1000;
    retry.TryStarted(now);
    const DWORD expected[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (DWORD wait : expected) {
        retry.TryFailed(now);
        EXPECT_FALSE(retry.TryDue(now + wait - 1)) << wait;
        EXPECT_TRUE(retry.TryDue(now + wait)) << wait;
        now += wait;
        retry.TryStarted(now);
        EXPECT_FALSE(retry.TryDue(now));
    }
    retry.Registered();
    retry.TryFailed(now);
    EXPECT_TRUE(retry.TryDue(now + 1000));
}

TEST(LinkRetry, ATryWithoutAWelcomeIsOverdueAfterFiveSecondsAndARegisteredOneNever)
{
    LinkRetry retry;
    // The start lies 4096 ms before the 32-bit clock wraps, so adding 4999 gives 903 and adding
    // 5000 gives 904. Only an unsigned difference from the start tells these two apart correctly.
    retry.TryStarted(0xFFFFF000u); // across the clock's wrap
    EXPECT_FALSE(retry.WelcomeOverdue(0xFFFFF000u + 4999));
    EXPECT_TRUE(retry.WelcomeOverdue(0xFFFFF000u + 5000));
    retry.Registered();
    EXPECT_FALSE(retry.WelcomeOverdue(0xFFFFF000u + 60000));
    EXPECT_FALSE(retry.TryDue(0xFFFFF000u + 60000));
}
