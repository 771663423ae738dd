// Turns the voice into the tree: each listening frame becomes one trunk ring
// (its length, bend and side from the block's loudness and dominant band),
// and the rings' recorded bands and loudness become the tree's parameters.
#pragma once

#include <cstdint>

class HeardVoice;
class Spectrum;
class VoiceTrunk;

class VoiceAnalyser {
public:
    VoiceAnalyser();
    virtual ~VoiceAnalyser();

    bool SetWorld(HeardVoice* world);
    // Analyses the World's latest block and appends its ring to `root`.
    void Step(VoiceTrunk& root);
    // The same on a given block of 16000 samples (its first 8000 the block).
    void StepOn(const std::int16_t* samples, Spectrum& spectrum, VoiceTrunk& root);

    // The five parameters, read from the root's rings.
    std::int32_t DepthLimit(const VoiceTrunk& root) const;
    std::int32_t BranchCount(const VoiceTrunk& root) const;
    float BranchScale(const VoiceTrunk& root) const;
    std::int32_t ShapeType(const VoiceTrunk& root) const;
    float BranchAngle(const VoiceTrunk& root) const;

    HeardVoice* world;
    // Loudest of the lowest 40 bins in the last Step; -1 while it searches.
    std::int32_t band;
    // Largest sample of the last analysed block; 0 when none is positive.
    std::int32_t peak;
};
