// The trunk path: one ring per listening frame, after the last one.
#include "tree/TreeNode.h"
#include "tree/Geometry.h"

namespace {

bool CanAppend(std::int32_t ringCount)
{
    return ringCount >= 1 && ringCount < TreeNode::kMaxRings;
}

} // namespace

bool TreeNode::AppendRing(float length, float bendDegrees, float rollDegrees, float ringRadius, std::int32_t code,
                          std::int32_t amplitude)
{
    if (!CanAppend(ringCount))
        return false;
    const TreeRing& last = rings[ringCount - 1];
    const Vector3 step = last.direction.NormalizedCopy().Scale(length);
    Vector3 firstSpoke = last.vertices[0].Subtract(last.center);
    firstSpoke.Normalize();
    // The roll picks the side of the bend around the path, measured from the
    // ring's first vertex, so the same band always bends the same way.
    const Vector3 side = tree::Rotated(firstSpoke, last.direction, tree::Radians(rollDegrees));
    const Vector3 offset = tree::RotatedBack(step, side, tree::Radians(bendDegrees));
    return AppendRingAt(offset, ringRadius, code, amplitude);
}

bool TreeNode::AppendRingAt(const Vector3& offset, float ringRadius, std::int32_t code, std::int32_t amplitude)
{
    if (!CanAppend(ringCount))
        return false;
    TreeRing& previous = rings[ringCount - 1];
    rings[ringCount].Attach(previous.center.Add(offset), ringRadius, &previous, code, amplitude);
    ringCount += 1;
    visibleEnd = ringCount;
    growLength = ringCount;
    return true;
}
