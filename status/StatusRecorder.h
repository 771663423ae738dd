// Keeps the installation's snapshot up to date from what each frame tells
// it: counts visitors (by the day and the hour), frames and their lateness,
// and notes when the state, the devices and the image link change. It runs
// on the frame loop and allocates nothing.
#pragma once

#include <cstdint>

#include "status/StatusSnapshot.h"

// What the application tells of one pass of its frame timer.
struct FrameFacts {
    long long nowMs = 0;         // the log's clock
    std::uint32_t clockMs = 0;   // the frame clock, at the frame's beginning
    std::uint32_t periodMs = 50; // a frame runs once more than this has passed
    bool drawn = true;           // false: paused (the window lost the focus)
    PieceState state = PieceState::Title;
    std::int32_t replayLevel = 0;
    std::int32_t treeNodes = 0; // while the tree grows
    long long opensAtMs = 0;
    long long closesAtMs = 0;
    bool linkConfigured = false;
    bool linkUp = false;
    std::int32_t linkSlot = -1;
    long long picturesReceived = 0;
};

class StatusRecorder {
public:
    // A frame is late when it begins more than this after its time: a tenth
    // of the frame period, well above the few milliseconds a busy machine's
    // timer may slip, well below a stutter anyone sees.
    static constexpr std::uint32_t kLateAfterMs = 5;

    void Start(long long nowMs, int rendererThreads);
    void Frame(const FrameFacts& facts);
    const StatusSnapshot& Snapshot() const { return snapshot; }

private:
    struct Second {
        long long second = -1;
        std::int32_t late = 0;
        double worst = 0;
    };

    void NoteState(const FrameFacts& facts);
    void NoteVisitor(long long nowMs);
    void NoteLateness(const FrameFacts& facts);
    void RollDay(long long nowMs);
    void FillHours(long long nowMs);
    void FillLastMinute(long long nowMs);

    StatusSnapshot snapshot;
    bool previousDrawn = false;
    std::uint32_t previousClockMs = 0;
    long long nextMidnightMs = 0;
    long long hourStamps[kVisitorHours] = {};
    std::int32_t hourCounts[kVisitorHours] = {};
    Second seconds[60];
};
