// The service manager's notifications (systemd's notify protocol): ready
// after the first frame, a watchdog ping from the frame loop, stopping at
// the end. Outside a service (no NOTIFY_SOCKET) every call does nothing.
#pragma once

namespace platform::service {

// Reads what the service manager asked for; called as the runtime starts.
void Start();
// After every frame: READY=1 after the first one, then WATCHDOG=1 whenever a
// quarter of the watchdog's time has passed, so that a loop that stalls (a
// sound driver that hangs) misses its pings and is restarted.
void FrameDone();
// STOPPING=1, once per start.
void Stop();

} // namespace platform::service
