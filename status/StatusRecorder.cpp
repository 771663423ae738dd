/*
 * Folds the facts of each frame into one running snapshot. Start must come first: it clears
 * everything and sets the first midnight. Frame then updates the day, the state, the counters and
 * the lateness, and refreshes the hour and minute views from two rings. Each ring entry is stamped
 * with the hour or second it belongs to, so old entries are recognised by their stamp and need no
 * clearing on a timer.
 */
#include "status/StatusRecorder.h"

#include <ctime>

namespace {

constexpr long long kHourMs = 3600 * 1000;

// The next local midnight after `nowMs`.
long long NextMidnight(long long nowMs)
{
    const time_t seconds = static_cast<time_t>(nowMs / 1000);
    tm local{};
    localtime_r(&seconds, &local);
    // mktime normalises the date, so the 32nd becomes the 1st of the next month. The -1 below lets
    // it work out daylight saving itself, as the day may last 23 or 25 hours.
    local.tm_mday += 1;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return static_cast<long long>(mktime(&local)) * 1000;
}

} // namespace

void StatusRecorder::Start(long long nowMs, int rendererThreads)
{
    *this = StatusRecorder{};
    snapshot.startMs = nowMs;
    snapshot.nowMs = nowMs;
    snapshot.stateSinceMs = nowMs;
    snapshot.rendererThreads = rendererThreads;
    nextMidnightMs = NextMidnight(nowMs);
    FillHours(nowMs);
}

void StatusRecorder::Frame(const FrameFacts& facts)
{
    snapshot.nowMs = facts.nowMs;
    // Before NoteState, so a visitor who arrives in the first frame after midnight counts for the
    // new day.
    RollDay(facts.nowMs);
    NoteState(facts);
    if (facts.drawn)
        ++snapshot.framesDrawn;
    else
        ++snapshot.framesPaused;
    NoteLateness(facts);
    // The views are rebuilt after the visitor and the lateness have been noted, so the snapshot
    // includes this very frame.
    FillHours(facts.nowMs);
    FillLastMinute(facts.nowMs);
    for (int role = 0; role < platform::kDeviceRoles; ++role)
        snapshot.devices[role] = platform::DeviceNow(static_cast<platform::DeviceRole>(role));
    snapshot.opensAtMs = facts.opensAtMs;
    snapshot.closesAtMs = facts.closesAtMs;
    snapshot.linkConfigured = facts.linkConfigured;
    snapshot.linkUp = facts.linkUp;
    snapshot.linkSlot = facts.linkSlot;
    // Compared before the count is overwritten below; a count that falls back sets no new picture
    // time.
    if (facts.picturesReceived > snapshot.picturesReceived)
        snapshot.lastPictureMs = facts.nowMs;
    snapshot.picturesReceived = facts.picturesReceived;
}

void StatusRecorder::NoteState(const FrameFacts& facts)
{
    // Acts only on a change, so a visitor is counted once on entering Listening, not on every
    // frame spent there.
    if (facts.state != snapshot.state) {
        if (facts.state == PieceState::Listening)
            NoteVisitor(facts.nowMs);
        snapshot.state = facts.state;
        snapshot.stateSinceMs = facts.nowMs;
    }
    snapshot.replayLevel = facts.state == PieceState::Growing ? facts.replayLevel : 0;
    // Left alone in later states, so the size of the last tree stays visible until the next
    // visitor resets it.
    if (facts.state == PieceState::Growing)
        snapshot.lastTreeNodes = facts.treeNodes;
}

void StatusRecorder::NoteVisitor(long long nowMs)
{
    ++snapshot.visitorsTotal;
    ++snapshot.visitorsToday;
    snapshot.lastVisitorMs = nowMs;
    snapshot.lastTreeNodes = 0;
    const long long hour = nowMs / kHourMs;
    // With 24 hours kept, hour 490000 uses slot 16, as does the hour a day earlier; the stamp
    // tells them apart and a stale count restarts at 0.
    const int slot = static_cast<int>(hour % kVisitorHours);
    if (hourStamps[slot] != hour) {
        hourStamps[slot] = hour;
        hourCounts[slot] = 0;
    }
    ++hourCounts[slot];
}

// Lateness is how much later than its time a frame began, measured between
// two frames drawn one after the other: a pause is not lateness.
void StatusRecorder::NoteLateness(const FrameFacts& facts)
{
    const bool measurable = facts.drawn && previousDrawn;
    // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x20 is 48 ms.
    const std::uint32_t gap = facts.clockMs - previousClockMs;
    previousDrawn = facts.drawn;
    previousClockMs = facts.clockMs;
    if (!measurable)
        return;
    // A frame runs once more than the period has passed, so with 50 ms the earliest gap is 51, and
    // a gap of 58 is 7 ms late. A shorter gap gives 0 instead of wrapping.
    const std::uint32_t earliest = facts.periodMs + 1;
    const std::uint32_t lateMs = gap > earliest ? gap - earliest : 0;
    const double lateness = lateMs / 1000.0;
    ++snapshot.latenessMeasured;
    snapshot.latenessSum += lateness;
    // Cumulative: 7 ms raises every bucket from the 0.01 bound up.
    for (int i = 0; i < kLatenessBuckets; ++i)
        if (lateness <= kLatenessBounds[i])
            ++snapshot.latenessBuckets[i];
    Second& second = seconds[(facts.nowMs / 1000) % 60];
    // The slot still holds a second from a minute or more ago, so it starts afresh.
    if (second.second != facts.nowMs / 1000)
        second = Second{facts.nowMs / 1000, 0, 0};
    if (lateness > second.worst)
        second.worst = lateness;
    if (lateMs > kLateAfterMs) {
        ++snapshot.framesLate;
        ++second.late;
    }
}

void StatusRecorder::RollDay(long long nowMs)
{
    if (nowMs < nextMidnightMs)
        return;
    snapshot.visitorsToday = 0;
    // Computed from the present time, so a gap of several days needs only one step.
    nextMidnightMs = NextMidnight(nowMs);
}

void StatusRecorder::FillHours(long long nowMs)
{
    const long long current = nowMs / kHourMs;
    for (int i = 0; i < kVisitorHours; ++i) {
        // Index 0 is the oldest hour and the last index the current one. An hour without visitors
        // has no matching stamp and shows 0.
        const long long hour = current - (kVisitorHours - 1) + i;
        const int slot = static_cast<int>(hour % kVisitorHours);
        snapshot.visitorsPerHour[i] = hourStamps[slot] == hour ? hourCounts[slot] : 0;
    }
}

void StatusRecorder::FillLastMinute(long long nowMs)
{
    const long long now = nowMs / 1000;
    snapshot.framesLateLastMinute = 0;
    snapshot.worstLatenessLastMinute = 0;
    for (const Second& second : seconds) {
        // A negative second marks a slot never used. At second 100 the entries 41 to 100 count and
        // 40 is dropped.
        if (second.second < 0 || now - second.second >= 60)
            continue;
        snapshot.framesLateLastMinute += second.late;
        if (second.worst > snapshot.worstLatenessLastMinute)
            snapshot.worstLatenessLastMinute = second.worst;
    }
}
