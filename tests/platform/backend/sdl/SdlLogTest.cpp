/*
 * Checks that errors and warnings logged through SDL come out on standard error as time-stamped
 * lines of the program's own log.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/backend/sdl/SdlLog.h"
#include "platform/log.h"
#include "tests/support/LogLines.h"

// What SDL says goes through the operator's log, marked by how bad it is.
TEST(SdlLog, SdlsMessagesGoThroughTheLog)
{
    platform::log::Configure(true, false);
    platform::sdl::LogThroughOperatorsLog();
    testing::internal::CaptureStderr();
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "cannot open %s", "hw:9");
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "a warning");
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(testsupport::EveryLineStamped(written)) << written;
    // The stamps differ from run to run, so they are checked separately and removed before the
    // text is compared.
    EXPECT_EQ(testsupport::WithoutTimeStamps(written),
              "quorin: error: SDL: cannot open hw:9\nquorin: warning: SDL: a warning\n");
}
