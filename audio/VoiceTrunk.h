// The trunk the voice analyser grows: a ring appended for each listening
// frame, and the rings' codes and loudness read back for the tree's
// parameters. The tree's root fills it.
#pragma once

#include <cstdint>

class VoiceTrunk {
public:
    // False, changing nothing, when the trunk takes no more rings.
    virtual bool AppendRing(float length, float bendDegrees, float rollDegrees, float ringRadius, std::int32_t code,
                            std::int32_t amplitude) = 0;
    virtual std::int32_t RingCount() const = 0;
    virtual std::int32_t RingCode(std::int32_t index) const = 0;
    virtual std::int32_t RingAmplitude(std::int32_t index) const = 0;
    virtual std::int32_t BranchCount() const = 0;

protected:
    ~VoiceTrunk() = default;
};
