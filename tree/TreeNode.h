// A node of the tree's fixed hierarchy. Every node shows the same chain of
// rings, the trunk, under its own placement: the root as the trunk itself,
// the others as scaled, tilted, turned copies of it, the branches. The ring
// chain and the tree's parameters live on the root only.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/Matrix4.h"
#include "graphics/SceneObject.h"
#include "platform/d3d9.h"
#include "audio/VoiceTrunk.h"
#include "tree/TreeRing.h"

class TreeWorld;

class TreeNode : public SceneObject, public VoiceTrunk {
public:
    static constexpr int kMaxRings = 1024;
    static constexpr int kChildCount = 5;
    static constexpr int kLeafDepth = 5;
    // The fault switch that makes the hierarchy's allocations fail.
    static constexpr const char* kAllocateFault = "tree.Allocate";

    TreeNode();
    ~TreeNode() override;
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    // A node is drawn only through the tree's drawing, never on its own.
    void Render(IDirect3DDevice9* device, const Matrix4& parent) override;

    // On the root: the ring chain and the whole hierarchy, then a reset.
    bool Create(TreeWorld* world);
    bool Build(TreeWorld* world, std::int32_t depth);
    // Empties every node's visible range and starts a new chain; returns 1.
    std::int32_t Reset(float baseRadius);

    // The trunk path (on the root): one ring after the last, `length` along
    // its direction, bent by `bendDegrees` toward the side `rollDegrees`
    // picks. False, changing nothing, when the chain is full or unset.
    bool AppendRing(float length, float bendDegrees, float rollDegrees, float ringRadius, std::int32_t code,
                    std::int32_t amplitude) override;
    // The rings as the voice analyser reads them back.
    std::int32_t RingCount() const override { return ringCount; }
    std::int32_t RingCode(std::int32_t index) const override { return rings[index].code; }
    std::int32_t RingAmplitude(std::int32_t index) const override { return rings[index].amplitude; }
    std::int32_t BranchCount() const override { return branchCount; }
    bool AppendRingAt(const Vector3& offset, float ringRadius, std::int32_t code, std::int32_t amplitude);

    // Places this node's copy of the trunk and those of its children.
    void Layout(const Matrix4& parentPlacement, const TreeNode& root);

    // Moves the visible range by `step` rings: +1 grows level by level,
    // negative steps withdraw every grown node from its base and shed light.
    // True while there is work left.
    bool Grow(IDirect3DDevice9* device, const Matrix4& treeWorld, const TreeNode& root, std::int32_t step,
              std::int32_t depth, bool leading);

    void DrawTree(IDirect3DDevice9* device, const Matrix4& treeWorld, const TreeNode& root) const;
    void DrawRoot(IDirect3DDevice9* device, const Matrix4& treeWorld, const TreeNode& root) const;
    void DrawNode(IDirect3DDevice9* device, const Matrix4& treeWorld, const TreeNode& root, std::int32_t depth) const;
    void DrawRings(IDirect3DDevice9* device, const Matrix4& nodeWorld, const TreeNode& root, std::int32_t depth) const;

    TreeWorld* world;
    std::unique_ptr<TreeRing[]> rings;
    std::int32_t depth;
    std::int32_t ringCount;
    std::int32_t growLength;
    std::int32_t depthLimit;
    std::int32_t branchCount;
    std::int32_t visibleStart;
    std::int32_t visibleEnd;
    std::int32_t shapeType;
    float branchAngle;
    float branchScale;
    std::uint8_t capsVisible;
    std::unique_ptr<TreeNode[]> children;
    Matrix4 placement;

private:
    bool GrowOut(IDirect3DDevice9* device, const Matrix4& treeWorld, const TreeNode& root, std::int32_t step,
                 std::int32_t depth, bool leading);
    bool Withdraw(IDirect3DDevice9* device, const Matrix4& treeWorld, const TreeNode& root, std::int32_t step,
                  std::int32_t depth);
    void ShedLight(IDirect3DDevice9* device, const Matrix4& treeWorld, const TreeNode& root) const;
};
