#include "platform/service.h"

#include <systemd/sd-daemon.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/faults.h"

namespace platform::service {
namespace {

bool notifying = false;
bool ready = false;
std::uint64_t pingIntervalUs = 0; // 0: no watchdog
std::uint64_t lastPingUs = 0;

std::uint64_t MonotonicUs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

// A frame held up for the fault's code in milliseconds, once: how a test
// sees that a stalled loop sends no ping.
void StallIfAsked()
{
    // Named once: a frame allocates nothing.
    static const std::string point = "service.FrameStall";
    long stallMs = 0;
    if (!faults::Active(point, &stallMs))
        return;
    faults::Clear(point);
    const timespec pause{stallMs / 1000, (stallMs % 1000) * 1000000};
    nanosleep(&pause, nullptr);
}

} // namespace

void Start()
{
    const char* socket = std::getenv("NOTIFY_SOCKET");
    notifying = socket && *socket;
    ready = false;
    pingIntervalUs = 0;
    std::uint64_t watchdogUs = 0;
    // A quarter, not the half the manager allows: pings come only at frame
    // ends, up to a frame late.
    if (notifying && sd_watchdog_enabled(0, &watchdogUs) > 0)
        pingIntervalUs = watchdogUs / 4;
}

void FrameDone()
{
    StallIfAsked();
    if (!notifying)
        return;
    const std::uint64_t now = MonotonicUs();
    if (!ready) {
        ready = true;
        lastPingUs = now;
        sd_notify(0, "READY=1");
        return;
    }
    if (pingIntervalUs != 0 && now - lastPingUs >= pingIntervalUs) {
        lastPingUs = now;
        sd_notify(0, "WATCHDOG=1");
    }
}

void Stop()
{
    if (!notifying)
        return;
    notifying = false;
    sd_notify(0, "STOPPING=1");
}

} // namespace platform::service
