// The server's timing, chosen at start, and its reading of the clock.
#pragma once

#include <cstdint>

#include "platform/base.h"

struct ServerSettings {
    DWORD intervalMs = 2000;
    // A connection must register its datagram endpoint within this time.
    DWORD registrationTimeoutMs = 10000;
    // Keep-alive: a silent peer is probed after 10 s, every 5 s, and let go
    // after 3 unanswered probes (about 25 s after it vanished).
    int keepAliveIdleSeconds = 10;
    int keepAliveIntervalSeconds = 5;
    int keepAliveProbes = 3;
};

namespace imageserver {

// Whether the clock time `at` has come at `now`, across the clock's wrap.
inline bool Due(DWORD now, DWORD at)
{
    return static_cast<std::int32_t>(now - at) >= 0;
}

// Milliseconds from `now` until `at`; 0 once it has come.
inline int Until(DWORD now, DWORD at)
{
    return Due(now, at) ? 0 : static_cast<int>(at - now);
}

} // namespace imageserver
