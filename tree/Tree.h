// The voice-grown tree: one visitor's cycle, over and over. It waits for a
// loud voice, listens while the voice draws the trunk, grows the branches
// while the recording is replayed, shows the tree, dissolves it into light,
// rests, and waits again.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/VoiceAnalyser.h"
#include "graphics/Matrix4.h"
#include "graphics/SceneObject.h"
#include "graphics/Texture.h"
#include "platform/d3d9.h"
#include "tree/TreeNode.h"

class TreeWorld;

enum TreeState : std::int32_t {
    Waiting = 0,
    Listening = 1,
    Growing = 2,
    Showing = 3,
    Dissolving = 4,
    Resting = 5,
};

class Tree : public SceneObject {
public:
    // A waiting tree starts listening when a block's highest sample is above this.
    static constexpr std::int32_t kWakePeak = 4000;

    Tree();
    ~Tree() override;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    bool Init(TreeWorld* world, IDirect3DDevice9* device);
    // Back to an empty trunk and an empty voice memory.
    void Restart();
    // The frame's state step; the scene update reaches it through Render.
    void Render(IDirect3DDevice9* device, const Matrix4& treeWorld) override;
    void Update(IDirect3DDevice9* device, const Matrix4& treeWorld);
    void DrawFrame(IDirect3DDevice9* device, const Matrix4& treeWorld);
    // The latest captured block peaks above the wake-up level.
    bool VoiceDetected() const;
    // The nodes that grow in this cycle, once listening is over.
    int GrowingNodeCount() const;

    TreeState state;
    TreeWorld* world;
    std::unique_ptr<TreeNode> root;
    Texture sphereMap;
    std::int32_t listenFrames;
    std::int32_t stateFrames;
    VoiceAnalyser analyser;

private:
    void Listen();
    void EndListening();
    // A still state has been held long enough.
    bool HoldIsOver() const;
};
