// The tests run the system as the headless program does, where the
// operator's log is off unless asked for; a test of the log turns it on.
#include <gtest/gtest.h>

#include "platform/log.h"

namespace {

class QuietLog : public ::testing::Environment {
public:
    void SetUp() override { platform::log::Configure(false, false); }
};

[[maybe_unused]] ::testing::Environment* const quietLog = ::testing::AddGlobalTestEnvironment(new QuietLog);

} // namespace
