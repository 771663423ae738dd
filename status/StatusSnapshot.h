// What the installation is doing, as one fixed-size value: the frame loop
// fills it every frame and publishes it to the status server's thread, which
// turns it into the page, the JSON and the metrics. Times are milliseconds
// since the epoch on the log's clock.
#pragma once

#include <cstdint>

#include "platform/core/DeviceState.h"

enum class PieceState : std::int32_t {
    Title,
    Waiting,
    Listening,
    Growing,
    Showing,
    Dissolving,
    Resting,
    Finishing,
    Closed,
};
constexpr int kPieceStates = 9;

// "title", "waiting", ...: the names of the JSON and the metrics.
const char* PieceStateName(PieceState state);
// "display", "microphone", "speakers".
const char* DeviceRoleName(int role);

// Upper bounds of the frame lateness histogram, in seconds.
constexpr int kLatenessBuckets = 9;
extern const double kLatenessBounds[kLatenessBuckets];

constexpr int kVisitorHours = 24;

struct StatusSnapshot {
    long long nowMs = 0;
    long long startMs = 0;

    PieceState state = PieceState::Title;
    std::int32_t replayLevel = 0; // 1 to 3 while the tree grows, else 0
    long long stateSinceMs = 0;
    long long opensAtMs = 0;  // while closed: when it opens; 0 when not known
    long long closesAtMs = 0; // while open: when it closes; 0 when not known

    long long visitorsTotal = 0;
    std::int32_t visitorsToday = 0;
    long long lastVisitorMs = 0; // 0: nobody yet
    std::int32_t lastTreeNodes = 0;
    std::int32_t visitorsPerHour[kVisitorHours] = {}; // oldest first; the last is the current hour

    long long framesDrawn = 0;
    long long framesPaused = 0;
    long long framesLate = 0;
    std::int32_t framesLateLastMinute = 0;
    double worstLatenessLastMinute = 0; // seconds
    // Cumulative counts of the frames whose lateness was measured.
    unsigned long long latenessBuckets[kLatenessBuckets] = {};
    unsigned long long latenessMeasured = 0;
    double latenessSum = 0; // seconds

    std::int32_t rendererThreads = 0;
    platform::DeviceState devices[platform::kDeviceRoles] = {};

    bool linkConfigured = false;
    bool linkUp = false;
    std::int32_t linkSlot = -1;
    long long picturesReceived = 0;
    long long lastPictureMs = 0; // 0: none yet
};
