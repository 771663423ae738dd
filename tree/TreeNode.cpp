/*
 * Builds the node hierarchy once and empties it for each cycle without allocating again. Create
 * allocates the ring chain on the root alone, Build adds five children per node down to depth 5,
 * and Reset then walks them all. The deepest nodes have no children.
 */
#include "tree/TreeNode.h"

#include <new>

#include "platform/faults.h"

namespace {

// Allocations of the hierarchy can be made to fail, so that a tree that cannot
// be built is seen to stop the start-up.
template <typename T>
std::unique_ptr<T[]> AllocateArray(int count)
{
    if (platform::faults::Active(TreeNode::kAllocateFault))
        return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

} // namespace

TreeNode::TreeNode()
    : world(nullptr), depth(0), ringCount(0), growLength(0), depthLimit(0), branchCount(0), visibleStart(0),
      visibleEnd(0), shapeType(0), branchAngle(0.0f), branchScale(0.0f), capsVisible(0)
{
    // The root is drawn through its placement before any Layout has run, so it must start as the
    // identity.
    placement.SetIdentity();
}

TreeNode::~TreeNode()
{
    rings.reset();
    children.reset();
}

void TreeNode::Render(IDirect3DDevice9*, const Matrix4&) {}

bool TreeNode::Create(TreeWorld* newWorld)
{
    world = newWorld;
    rings = AllocateArray<TreeRing>(kMaxRings);
    if (!rings || !Build(newWorld, 0))
        return false;
    Reset(0.6f);
    return true;
}

bool TreeNode::Build(TreeWorld* newWorld, std::int32_t newDepth)
{
    world = newWorld;
    depth = newDepth;
    if (newDepth >= kLeafDepth)
        return true;
    children = AllocateArray<TreeNode>(kChildCount);
    if (!children)
        return false;
    // On failure the children already built stay owned by this node and are freed with it.
    for (int i = 0; i < kChildCount; ++i)
        if (!children[i].Build(newWorld, newDepth + 1))
            return false;
    return true;
}

std::int32_t TreeNode::Reset(float baseRadius)
{
    ringCount = 0;
    growLength = 0;
    visibleStart = 0;
    visibleEnd = 0;
    capsVisible = 1;
    if (rings)
        rings[0].ResetBase(Vector3(0.0f, 0.0f, 0.0f), baseRadius);
    if (children)
        for (int i = 0; i < kChildCount; ++i)
            children[i].Reset(baseRadius);
    // The base ring counts as the chain's start but stays invisible; the first appended ring sets
    // ringCount, visibleEnd and growLength to 2.
    ringCount = 1;
    return 1;
}
