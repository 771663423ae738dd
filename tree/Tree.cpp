/*
 * Runs the visitor's cycle as a state machine around one node hierarchy: Update advances the state
 * and DrawFrame picks the picture for it. Both share stateFrames, which counts quiet frames in a
 * row while Listening, held frames while Showing and Resting, and swelling while Dissolving. Init
 * must succeed before either runs, since both use root unchecked.
 */
#include "tree/Tree.h"

#include <algorithm>
#include <new>

#include "audio/VoiceMemory.h"
#include "platform/faults.h"
#include "platform/log.h"
#include "tree/Geometry.h"
#include "tree/TreeWorld.h"

namespace {

constexpr std::int32_t kWakePeak = Tree::kWakePeak;
constexpr int kBlockSamples = 16000;
constexpr float kBaseRadius = 0.6f;
// Listening ends after this many quiet frames in a row, or this many frames.
constexpr std::int32_t kQuietFramesToStop = 5;
constexpr std::int32_t kMostListenFrames = 65;
// Showing and Resting each hold the picture this many frames, plus the frame
// that leaves them.
constexpr std::int32_t kHoldFrames = 16;
constexpr std::int32_t kGrowStep = 1;
constexpr std::int32_t kDissolveStep = -4;

// The nodes that growth reaches, walked as TreeNode::Grow walks them: those
// above the depth limit that have branches.
int GrowingNodes(const TreeNode& node, const TreeNode& root, std::int32_t depth)
{
    // With depthLimit 3 and branchCount 4 the count is 1 + 4 + 16 = 21; nodes at depth 3 add
    // nothing.
    if (!node.children || depth >= root.depthLimit)
        return 0;
    int count = 1;
    for (int i = 0; i < root.branchCount; ++i)
        count += GrowingNodes(node.children[i], root, depth + 1);
    return count;
}

// The tree swells by a twentieth of its size every frame it dissolves.
Matrix4 Swollen(const Matrix4& treeWorld, std::int32_t frames)
{
    // The scaling follows treeWorld, so it works about the world origin; ten frames give a factor
    // of 1.5.
    return tree::Product(treeWorld, tree::Scaling(1.0f + 0.05f * static_cast<float>(frames)));
}

} // namespace

Tree::Tree() : state(Waiting), world(nullptr), listenFrames(0), stateFrames(0) {}

Tree::~Tree()
{
    root.reset();
}

bool Tree::Init(TreeWorld* newWorld, IDirect3DDevice9* device)
{
    world = newWorld;
    analyser.SetWorld(newWorld);
    if (platform::faults::Active(TreeNode::kAllocateFault))
        return false;
    root.reset(new (std::nothrow) TreeNode());
    if (!root || !root->Create(newWorld))
        return false;
    if (!sphereMap.LoadFromFile(device, "data\\spheremap.bmp"))
        return false;
    // Restart frees the world's voice memory and resets root, so both must be set by now.
    Restart();
    return true;
}

// Leaves state to the caller. The parameters set by EndListening also stay on root until the next
// visitor's replace them.
void Tree::Restart()
{
    listenFrames = 0;
    stateFrames = 0;
    world->Memory().FreeBlocks();
    root->Reset(kBaseRadius);
}

bool Tree::VoiceDetected() const
{
    const std::int16_t* samples = world->Samples();
    return *std::max_element(samples, samples + kBlockSamples) > kWakePeak;
}

void Tree::Render(IDirect3DDevice9* device, const Matrix4& treeWorld)
{
    Update(device, treeWorld);
}

void Tree::Update(IDirect3DDevice9* device, const Matrix4& treeWorld)
{
    switch (state) {
    case Waiting:
        if (VoiceDetected()) {
            // Drops the 1 left over from the end of Resting, which would count as a quiet frame.
            stateFrames = 0;
            state = Listening;
            platform::log::Info("visitor: listening started");
        }
        break;
    case Listening:
        Listen();
        break;
    case Growing:
        // Appended rings are visible at once, so growth goes straight to the branches; a
        // growLength of 40 takes 40 frames per level.
        if (!root->Grow(device, treeWorld, *root, kGrowStep, 0, true)) {
            stateFrames = 0;
            state = Showing;
        }
        break;
    case Showing:
        if (HoldIsOver()) {
            state = Dissolving;
            stateFrames = 0;
        }
        // Also runs on the frame that leaves, so Dissolving starts at 1 and its first picture is
        // already 1.05 times the size.
        stateFrames += 1;
        break;
    case Dissolving:
        // The drawing counts the dissolving frames; the step only reads them.
        if (!root->Grow(device, Swollen(treeWorld, stateFrames), *root, kDissolveStep, 0, true)) {
            stateFrames = 0;
            state = Resting;
        }
        break;
    case Resting:
        if (HoldIsOver()) {
            state = Waiting;
            Restart();
            platform::log::Info("visitor: cycle over, waiting for the next one");
        }
        stateFrames += 1;
        break;
    }
}

int Tree::GrowingNodeCount() const
{
    return root ? GrowingNodes(*root, *root, 0) : 0;
}

bool Tree::HoldIsOver() const
{
    return stateFrames >= kHoldFrames;
}

void Tree::Listen()
{
    analyser.Step(*root);
    listenFrames += 1;
    // Only an unbroken run of quiet counts: four quiet frames and a loud one start again from 0.
    stateFrames = analyser.peak > kWakePeak ? 0 : stateFrames + 1;
    if (stateFrames >= kQuietFramesToStop || listenFrames >= kMostListenFrames)
        EndListening();
}

void Tree::EndListening()
{
    stateFrames = 0;
    state = Growing;
    TreeNode& r = *root;
    r.depthLimit = analyser.DepthLimit(r);
    r.branchCount = analyser.BranchCount(r);
    r.branchScale = analyser.BranchScale(r);
    r.shapeType = analyser.ShapeType(r);
    r.branchAngle = analyser.BranchAngle(r);
    // Layout reads the branch count, scale, angle and shape from root, so it must follow their
    // assignment.
    r.Layout(tree::Identity(), r);
    platform::log::Info("visitor: heard %d blocks (%d ms); the tree grows to %d nodes", world->Memory().size(),
                        world->Memory().size() * 50, GrowingNodeCount());
    world->PlayVoiceMemory();
}

void Tree::DrawFrame(IDirect3DDevice9* device, const Matrix4& treeWorld)
{
    device->SetTexture(0, sphereMap.texture);
    switch (state) {
    case Waiting:
    case Listening:
        // DrawTree stops at depthLimit, which is 0 until the first listening ends, so it would not
        // show the growing trunk.
        root->DrawRoot(device, treeWorld, *root);
        break;
    case Dissolving: {
        const Matrix4 swollen = Swollen(treeWorld, stateFrames);
        // Counted after use, so an Update followed by a DrawFrame sheds its lights and draws at
        // the same size.
        stateFrames += 1;
        root->DrawTree(device, swollen, *root);
        break;
    }
    case Growing:
    case Showing:
    case Resting:
        root->DrawTree(device, treeWorld, *root);
        break;
    }
    device->SetTexture(0, nullptr);
}
