/*
 * Checks what GetAsyncKeyState reports after SetKeyDown: a held key answers on repeated queries,
 * while a press released before any query still shows up exactly once.
 */
#include <gtest/gtest.h>

#include "platform/user.h"
#include "platform/user/internal.h"
#include "tests/support/HeadlessRuntime.h"

using InputTest = testsupport::HeadlessRuntime;

TEST_F(InputTest, EscapeIsSeenWhileHeldAndOnceAfterAShortTap)
{
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    platform::user::SetKeyDown(VK_ESCAPE, true);
    EXPECT_NE(GetAsyncKeyState(VK_ESCAPE), 0);
    EXPECT_NE(GetAsyncKeyState(VK_ESCAPE), 0) << "still held";
    platform::user::SetKeyDown(VK_ESCAPE, false);
    // The queries made while the key was held leave no extra press to report.
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);

    // Pressed and released between two queries: seen once.
    platform::user::SetKeyDown(VK_ESCAPE, true);
    platform::user::SetKeyDown(VK_ESCAPE, false);
    EXPECT_NE(GetAsyncKeyState(VK_ESCAPE), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
}
