// The branch layout: every node's placement of its copy of the trunk.
#include "tree/Geometry.h"
#include "tree/TreeNode.h"

namespace {

// Raised to the base, lowered to the ring before the tip; a trunk without
// rings beyond its base keeps its children at the base rather than before it.
int Clamped(int index, int ringCount)
{
    if (index < 0)
        index = 0;
    if (index > ringCount - 2)
        index = ringCount - 2;
    return index < 0 ? 0 : index;
}

// The ring of the trunk where child i sits, by the shape rule.
int AttachmentRing(int shapeType, int child, int ringCount, int branchCount)
{
    switch (shapeType) {
    case 0:
        return Clamped(ringCount - (ringCount >> (child + 1)), ringCount);
    case 2:
        return Clamped(ringCount >> (child + 1), ringCount);
    case 5:
        return ringCount - 2 < 0 ? 0 : ringCount - 2;
    case 6:
        return 0;
    default:
        return (child + 1) * (ringCount / (branchCount + 1));
    }
}

} // namespace

void TreeNode::Layout(const Matrix4& parentPlacement, const TreeNode& root)
{
    if (!children)
        return;
    placement = parentPlacement;
    const int n = root.branchCount;
    const float turnStep = 360.0f / static_cast<float>(n);
    const Matrix4 scale = tree::Scaling(root.branchScale);
    const Matrix4 tilt = tree::RotationZ(tree::Radians(root.branchAngle));
    for (int i = 0; i < n; ++i) {
        const int ring = AttachmentRing(root.shapeType, i, root.ringCount, n);
        const Matrix4 turn = tree::RotationY(tree::Radians(static_cast<float>(i) * turnStep));
        const Vector3& base = root.rings[ring].center;
        Matrix4 child;
        parentPlacement.Multiply(child, scale);
        child.Multiply(child, tilt);
        child.Multiply(child, turn);
        child.Multiply(child, tree::Translation(base.x, base.y, base.z));
        children[i].Layout(child, root);
    }
}
