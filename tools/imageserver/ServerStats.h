// What the serving loop counts for the status page and the metrics: a
// fixed-size value it bumps as it goes and publishes to the status
// server's thread. Times are milliseconds since the epoch.
#pragma once

#include <cstdint>

#include "network/PeerSlot.h"

struct InstallationStats {
    bool connected = false;
    bool registered = false;
    char address[24] = {}; // dotted, with the port pictures go to once registered
    long long connectedSinceMs = 0;
    long long picturesSent = 0;
};

struct ServerStats {
    long long startMs = 0;
    InstallationStats installations[kSlotCount];
    long long picturesSent = 0;
    long long sendsFailed = 0;
    long long connectionsRefused = 0;  // every slot was taken
    long long connectionsTimedOut = 0; // did not register in time
    long long errors = 0;              // error lines on the log
    bool fromFolder = false;
    long long folderPictures = 0;
    long long lastScanMs = 0;
    // Sends in each of the last 60 seconds, by the second they fell in.
    long long sendSeconds[60] = {};
    std::int32_t sendCounts[60] = {};

    // One picture went out to installation `slot` at `nowMs`.
    void NoteSend(int slot, long long nowMs);
    // Pictures sent in the minute up to `nowMs`.
    int SendsLastMinute(long long nowMs) const;
};
