// Growth level by level, and dissolution into light.
#include <algorithm>
#include <cmath>

#include "audio/SoundSegment.h"
#include "platform/crt.h"
#include "tree/Geometry.h"
#include "tree/TreeNode.h"
#include "tree/TreeWorld.h"
#include "visuals/LightParticles.h"

namespace {

// A point as the row vector (x, y, z, w) carried by a device-convention matrix.
struct Homogeneous {
    float x, y, z, w;
};

Homogeneous Carried(const Homogeneous& p, const Matrix4& m)
{
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + p.w * m[12],
            p.x * m[1] + p.y * m[5] + p.z * m[9] + p.w * m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + p.w * m[14],
            p.x * m[3] + p.y * m[7] + p.z * m[11] + p.w * m[15]};
}

Matrix4 DeviceTransform(IDirect3DDevice9* device, D3DTRANSFORMSTATETYPE which)
{
    Matrix4 m = tree::Identity();
    device->GetTransform(which, &m);
    return m;
}

// Back-buffer pixels from clip space, with the halves of the application's
// size as whole pixels.
Matrix4 ViewportMatrix(int width, int height)
{
    const float halfWidth = static_cast<float>(width / 2);
    const float halfHeight = static_cast<float>(height / 2);
    return tree::Product(tree::Scaling(halfWidth, -halfHeight, 1.0f), tree::Translation(halfWidth, halfHeight, 0.0f));
}

// One dot of light scattered around the screen point.
LightParticle ScatteredParticle(float sx, float sy)
{
    const int a1 = platform::rand() % 360;
    const int r1 = platform::rand() % 36 - 18;
    const int a2 = platform::rand() % 360;
    const int r2 = platform::rand() % 36 - 18;
    const int lifetime = platform::rand() % 12 + 12;
    LightParticle particle;
    particle.x = sx + static_cast<float>(r1) * std::sin(tree::Radians(static_cast<float>(a1)));
    particle.y = sy + static_cast<float>(r2) * std::cos(tree::Radians(static_cast<float>(a2)));
    particle.halfSize = 4.0f;
    particle.life = lifetime;
    particle.maxLife = lifetime;
    return particle;
}

} // namespace

bool TreeNode::Grow(IDirect3DDevice9* device, const Matrix4& treeWorld, const TreeNode& root, std::int32_t step,
                    std::int32_t nodeDepth, bool leading)
{
    if (!children || nodeDepth >= root.depthLimit)
        return false;
    if (step > 0)
        return GrowOut(device, treeWorld, root, step, nodeDepth, leading);
    if (step < 0)
        return Withdraw(device, treeWorld, root, step, nodeDepth);
    return true;
}

bool TreeNode::GrowOut(IDirect3DDevice9* device, const Matrix4& treeWorld, const TreeNode& root, std::int32_t step,
                       std::int32_t nodeDepth, bool leading)
{
    const std::int32_t g = root.growLength;
    // The first node of each new level on the leading path announces the
    // level with the recorded voice, softer at every level.
    if (SoundSegment* segment = world->Segment(); visibleEnd == 0 && leading && segment) {
        segment->SetVolume(-2800 * (nodeDepth - 1) / root.depthLimit);
        segment->Play(true, false);
    }
    if (visibleEnd < g) {
        visibleEnd = std::min(visibleEnd + step, g);
        return true;
    }
    bool working = false;
    for (int i = 0; i < root.branchCount; ++i)
        working = children[i].Grow(device, treeWorld, root, step, nodeDepth + 1, leading && i == 0);
    return working;
}

bool TreeNode::Withdraw(IDirect3DDevice9* device, const Matrix4& treeWorld, const TreeNode& root, std::int32_t step,
                        std::int32_t nodeDepth)
{
    const std::int32_t g = root.growLength;
    if (visibleEnd != 0)
        for (int i = 0; i < root.branchCount; ++i)
            children[i].Grow(device, treeWorld, root, step, nodeDepth + 1, false);
    visibleStart = std::min(visibleStart - step, g);
    ShedLight(device, treeWorld, root);
    capsVisible = 0;
    return visibleStart < g;
}

// Two dots of light at the withdrawing base of this node's copy, projected to
// the screen as the device would. A point behind the eye (w of zero or below)
// has no place on the screen, and dividing by its w would mirror it into
// view: its lights are dropped, but their numbers are still drawn, so that
// the stream the pictures share goes on as it would with the point in view.
void TreeNode::ShedLight(IDirect3DDevice9* device, const Matrix4& treeWorld, const TreeNode& root) const
{
    const std::int32_t ring = std::max(0, std::min(visibleStart, root.growLength - 1));
    const Vector3& c = root.rings[ring].center;
    Homogeneous q{c.x, c.y, c.z, 1.0f};
    q = Carried(q, placement);
    q = Carried(q, treeWorld);
    q = Carried(q, DeviceTransform(device, D3DTS_VIEW));
    q = Carried(q, DeviceTransform(device, D3DTS_PROJECTION));
    q = Carried(q, ViewportMatrix(world->ScreenWidth(), world->ScreenHeight()));
    const bool inFront = q.w > 0.0f;
    const float sx = inFront ? q.x / q.w : 0.0f;
    const float sy = inFront ? q.y / q.w : 0.0f;
    for (int i = 0; i < 2; ++i) {
        const LightParticle particle = ScatteredParticle(sx, sy);
        if (inFront)
            world->Lights().Spawn(particle);
    }
}
