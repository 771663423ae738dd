#include "network/LinkRetry.h"

#include <algorithm>

// Times are compared by unsigned differences, so the millisecond clock's
// wrap after 49 days changes nothing.

void LinkRetry::TryStarted(DWORD now)
{
    phase = Phase::Trying;
    since = now;
}

void LinkRetry::TryFailed(DWORD now)
{
    phase = Phase::Waiting;
    since = now;
    wait = delay;
    delay = std::min(delay * 2, kLongestDelayMs);
}

void LinkRetry::Registered()
{
    phase = Phase::Registered;
    delay = kFirstDelayMs;
}

bool LinkRetry::TryDue(DWORD now) const
{
    return phase == Phase::Waiting && static_cast<DWORD>(now - since) >= wait;
}

bool LinkRetry::WelcomeOverdue(DWORD now) const
{
    return phase == Phase::Trying && static_cast<DWORD>(now - since) >= kWelcomeWaitMs;
}
