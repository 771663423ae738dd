// Turns the voice into the tree: each listening frame becomes one trunk ring
// (its length, bend and side from the block's loudness and dominant band),
// and the rings' recorded bands and loudness become the tree's parameters.
#pragma once

#include <cstdint>

class World;
class TreeNode;
class Spectrum;

class VoiceAnalyser {
public:
    VoiceAnalyser();
    virtual ~VoiceAnalyser();

    bool SetWorld(World* world);
    // Analyses the World's latest block and appends its ring to `root`.
    void Step(TreeNode& root);
    // The same on a given block of 16000 samples (its first 8000 the block).
    void StepOn(const std::int16_t* samples, Spectrum& spectrum, TreeNode& root);

    // The five parameters, read from the root's rings.
    std::int32_t DepthLimit(const TreeNode& root) const;
    std::int32_t BranchCount(const TreeNode& root) const;
    float BranchScale(const TreeNode& root) const;
    std::int32_t ShapeType(const TreeNode& root) const;
    float BranchAngle(const TreeNode& root) const;

    World* world;
    // Loudest of the lowest 40 bins in the last Step; -1 while it searches.
    std::int32_t band;
    // Largest sample of the last analysed block; 0 when none is positive.
    std::int32_t peak;
};
