// When the image link tries again, for a venue that asks it to: 1 s after a
// failure, then 2, 4, ... up to 30 s between tries, back to 1 s once it is
// registered. A try that brings no welcome within 5 s has failed.
#pragma once

#include "platform/base.h"

class LinkRetry {
public:
    static constexpr DWORD kFirstDelayMs = 1000;
    static constexpr DWORD kLongestDelayMs = 30000;
    static constexpr DWORD kWelcomeWaitMs = 5000;

    void TryStarted(DWORD now);
    void TryFailed(DWORD now);
    void Registered();

    bool TryDue(DWORD now) const;
    bool WelcomeOverdue(DWORD now) const;

private:
    enum class Phase { Waiting, Trying, Registered };

    Phase phase = Phase::Trying;
    DWORD since = 0; // when the try or the wait began
    DWORD wait = 0;  // the wait now running
    DWORD delay = kFirstDelayMs;
};
