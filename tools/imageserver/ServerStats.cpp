/*
 * Counts sends in a ring of sixty one-second buckets, each tagged with its second, so old counts
 * lapse without a timer.
 */
#include "tools/imageserver/ServerStats.h"

void ServerStats::NoteSend(int slot, long long nowMs)
{
    ++installations[slot].picturesSent;
    ++picturesSent;
    const long long second = nowMs / 1000;
    const int index = static_cast<int>(second % 60);
    // Second 125 falls in bucket 5 and discards what second 65 left there.
    if (sendSeconds[index] != second) {
        sendSeconds[index] = second;
        sendCounts[index] = 0;
    }
    ++sendCounts[index];
}

int ServerStats::SendsLastMinute(long long nowMs) const
{
    const long long now = nowMs / 1000;
    int sends = 0;
    for (int i = 0; i < 60; ++i)
        if (now - sendSeconds[i] < 60)
            sends += sendCounts[i];
    return sends;
}
