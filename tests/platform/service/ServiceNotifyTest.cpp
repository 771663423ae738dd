// The service manager's notifications, received on a datagram socket of the
// test's own, as systemd would receive them.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/App.h"
#include "platform/faults.h"
#include "platform/runtime.h"
#include "platform/startup.h"
#include "tests/support/HeadlessRuntime.h"

namespace {

using Clock = std::chrono::steady_clock;

// One datagram as it was received.
struct Notice {
    std::string text;
    double seconds; // since the run began
};

// Plays the service manager: SetUp binds a socket and announces it through the environment, and
// Run lets the program live once while a second thread collects what arrives there.
class ServiceNotifyTest : public testsupport::HeadlessRuntime {
protected:
    void SetUp() override
    {
        HeadlessRuntime::SetUp();
        CopyDefaultAssets();
        path = ScratchDirectory() + "/notify";
        fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Stops one byte short of the field: string::copy adds no terminator, and the zeroed
        // address supplies it.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Lets recv give up after 200 ms, so the receiving thread can notice that the program has
        // ended.
        timeval wait{0, 200000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        setenv("NOTIFY_SOCKET", path.c_str(), 1);
        // A watchdog period of one second, in microseconds; the tests expect pings at most half of
        // that apart.
        setenv("WATCHDOG_USEC", "1000000", 1);
    }

    void TearDown() override
    {
        unsetenv("NOTIFY_SOCKET");
        unsetenv("WATCHDOG_USEC");
        // TearDown also runs after a failed assertion in SetUp, when there may be no socket to
        // close.
        if (fd >= 0)
            close(fd);
        HeadlessRuntime::TearDown();
    }

    // The whole program's life on the real clock: start-up, `frames`
    // frames, teardown, with every notice and when it came.
    std::vector<Notice> Run(long frames)
    {
        platform::StopRuntime();
        // The options are set between stop and start so that the new runtime begins with them.
        platform::Options().realtime = true;
        platform::Options().frames = frames;
        EXPECT_TRUE(platform::StartRuntime());
        const Clock::time_point begin = Clock::now();
        std::vector<Notice> notices;
        std::atomic<bool> ended{false};
        // Reads until the program has ended and nothing more is queued.
        std::thread receiver([&] {
            char buffer[256];
            for (;;) {
                const ssize_t length = recv(fd, buffer, sizeof buffer, 0);
                if (length <= 0) {
                    // `ended` is looked at only after a recv that brought nothing, so notices
                    // still queued at the end are read first.
                    if (ended)
                        return;
                    continue;
                }
                const std::chrono::duration<double> since = Clock::now() - begin;
                // Needs no lock: only this thread touches the list until Run has joined it.
                notices.push_back(Notice{std::string(buffer, static_cast<std::size_t>(length)), since.count()});
            }
        });
        {
            // The inner scope destroys the App before the runtime stops, and both happen before
            // `ended` is set, so notices sent during teardown are collected too.
            App app;
            EXPECT_TRUE(app.Init(nullptr, SW_SHOW));
            app.Run();
        }
        platform::StopRuntime();
        ended = true;
        receiver.join();
        return notices;
    }

    std::string path;
    int fd = -1;
};

} // namespace

// READY=1 must come first and STOPPING=1 last. The loop covers what lies between, and measures the
// first ping from READY=1.
TEST_F(ServiceNotifyTest, ReadyOnceThenWatchdogPingsWhileFramesRunThenStopping)
{
    const std::vector<Notice> notices = Run(40);
    ASSERT_GE(notices.size(), 3u);
    EXPECT_EQ(notices.front().text, "READY=1");
    EXPECT_EQ(notices.back().text, "STOPPING=1");
    double last = notices.front().seconds;
    int pings = 0;
    for (std::size_t i = 1; i + 1 < notices.size(); ++i) {
        EXPECT_EQ(notices[i].text, "WATCHDOG=1") << "notice " << i;
        EXPECT_LE(notices[i].seconds - last, 0.5) << "ping " << i << " came late";
        last = notices[i].seconds;
        ++pings;
    }
    EXPECT_GE(pings, 5) << "40 frames take two seconds";
}

TEST_F(ServiceNotifyTest, AStalledFrameSendsNoPingUntilItEnds)
{
    platform::faults::Arm("service.FrameStall", 3000, 10);
    const std::vector<Notice> notices = Run(30);
    ASSERT_GE(notices.size(), 3u);
    // The longest gap between neighbouring notices, leaving out the one before STOPPING=1. It must
    // match the armed 3000 ms, well beyond the watchdog's one second, so a hung frame would be
    // noticed.
    double longestGap = 0;
    for (std::size_t i = 1; i + 1 < notices.size(); ++i)
        longestGap = std::max(longestGap, notices[i].seconds - notices[i - 1].seconds);
    EXPECT_GE(longestGap, 2.9) << "a ping came during the stall";
    EXPECT_LT(longestGap, 3.5);
}

// WATCHDOG_USEC stays set, so the missing socket name alone must silence the program. The test's
// socket is still bound and listening.
TEST_F(ServiceNotifyTest, OutsideAServiceNothingIsSent)
{
    unsetenv("NOTIFY_SOCKET");
    EXPECT_TRUE(Run(5).empty());
}
