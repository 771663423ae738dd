/*
 * Defines the lateness bounds and the names that the JSON and the metrics share.
 */
#include "status/StatusSnapshot.h"

// In seconds and ascending; a lateness equal to a bound belongs to its bucket.
const double kLatenessBounds[kLatenessBuckets] = {0.001, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 1, 5};

const char* PieceStateName(PieceState state)
{
    // Indexed by the enum's value, so the order must follow PieceState.
    static const char* const names[kPieceStates] = {"title",      "waiting", "listening", "growing", "showing",
                                                    "dissolving", "resting", "finishing", "closed"};
    const int index = static_cast<int>(state);
    return index >= 0 && index < kPieceStates ? names[index] : "unknown";
}

const char* DeviceRoleName(int role)
{
    static const char* const names[platform::kDeviceRoles] = {"display", "microphone", "speakers"};
    return role >= 0 && role < platform::kDeviceRoles ? names[role] : "unknown";
}
