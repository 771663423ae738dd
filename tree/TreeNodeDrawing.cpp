// The tree's picture: every node draws the trunk's rings through its own
// placement, depth first.
#include "tree/TreeNode.h"
#include "tree/Geometry.h"

namespace {

// Lighting is off while the tree is drawn, so the material only keeps the
// device in a known state; both faces of the tubes show.
void SetSharedState(IDirect3DDevice9* device)
{
    D3DMATERIAL9 material{};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    material.Power = 10.0f;
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
    device->SetFVF(0x152);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

} // namespace

void TreeNode::DrawTree(IDirect3DDevice9* device, const Matrix4& treeWorld, const TreeNode& root) const
{
    SetSharedState(device);
    DrawNode(device, treeWorld, root, 0);
}

void TreeNode::DrawRoot(IDirect3DDevice9* device, const Matrix4& treeWorld, const TreeNode& root) const
{
    SetSharedState(device);
    const Matrix4 w = tree::Product(root.placement, treeWorld);
    device->SetTransform(D3DTS_WORLD, &w);
    root.DrawRings(device, w, root, 0);
}

void TreeNode::DrawNode(IDirect3DDevice9* device, const Matrix4& treeWorld, const TreeNode& root,
                        std::int32_t nodeDepth) const
{
    if (nodeDepth >= root.depthLimit || !children)
        return;
    const Matrix4 w = tree::Product(placement, treeWorld);
    device->SetTransform(D3DTS_WORLD, &w);
    DrawRings(device, w, root, nodeDepth);
    for (int i = 0; i < root.branchCount; ++i)
        children[i].DrawNode(device, treeWorld, root, nodeDepth + 1);
}

void TreeNode::DrawRings(IDirect3DDevice9* device, const Matrix4& nodeWorld, const TreeNode& root,
                         std::int32_t nodeDepth) const
{
    for (int i = visibleStart; i < visibleEnd; ++i)
        root.rings[i].DrawSegment(device, nodeWorld, 1.0f);
    // Only the trunk and the first branches are closed, and only while whole.
    const int tip = visibleEnd - 1;
    if (tip > 1 && root.capsVisible && nodeDepth < 2)
        root.rings[tip].DrawCap(device, nodeWorld);
}
