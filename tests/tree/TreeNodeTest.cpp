/*
 * Checks a freshly constructed node, the hierarchy that Create builds, what Reset restores or
 * leaves alone, and that Create reports a failed allocation. One recursive helper walks the nodes,
 * so the same expectations run at each depth. The fixed totals rest on five children per parent
 * and five levels below the root.
 */
#include "tree/TreeNode.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/faults.h"

namespace {

// Visits a node before its children and stops where the children pointer is null, so a lone node
// is a valid input.
void ForEachNode(TreeNode& node, const std::function<void(TreeNode&)>& visit)
{
    visit(node);
    if (node.children)
        for (int i = 0; i < TreeNode::kChildCount; ++i)
            ForEachNode(node.children[i], visit);
}

TEST(TreeNode, ConstructedEmptyWithIdentityPlacement)
{
    TreeNode node;
    EXPECT_EQ(node.rings, nullptr);
    EXPECT_EQ(node.children, nullptr);
    EXPECT_EQ(node.ringCount, 0);
    EXPECT_EQ(node.visibleEnd, 0);
    EXPECT_EQ(node.capsVisible, 0);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(node.placement[k], (k % 5 == 0) ? 1.0f : 0.0f) << k;
}

TEST(TreeNode, CreateBuildsTheWholeHierarchyAndResets)
{
    TreeNode root;
    ASSERT_TRUE(root.Create(nullptr));
    EXPECT_EQ(root.ringCount, 1);
    EXPECT_EQ(root.growLength, 0);
    EXPECT_EQ(root.visibleEnd, 0);
    EXPECT_TRUE(root.capsVisible);

    const TreeRing& base = root.rings[0];
    EXPECT_EQ(base.prev, nullptr);
    EXPECT_FLOAT_EQ(base.radius, 0.6f);
    EXPECT_FLOAT_EQ(base.center.x, 0.0f);
    EXPECT_FLOAT_EQ(base.center.y, 0.0f);
    EXPECT_FLOAT_EQ(base.direction.y, 1.0f);
    EXPECT_FLOAT_EQ(base.axis.z, 1.0f);
    // A quarter turn from vertex 0 leaves a rounding residue in x, hence an absolute tolerance
    // instead of a float compare.
    EXPECT_NEAR(base.vertices[2].x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(base.vertices[2].y, 0.0f);
    EXPECT_FLOAT_EQ(base.vertices[2].z, -0.6f);
    EXPECT_FLOAT_EQ(base.vertices[0].x, 0.6f);
    // Normals point inward, toward the centre.
    EXPECT_FLOAT_EQ(base.vertices[0].nx, -1.0f);
    EXPECT_NEAR(base.vertices[2].nz, 1.0f, 1e-6f);
    EXPECT_EQ(base.code, 0);
    EXPECT_EQ(base.amplitude, 0);

    int nodes = 0;
    int leaves = 0;
    ForEachNode(root, [&](TreeNode& node) {
        ++nodes;
        if (node.depth == TreeNode::kLeafDepth) {
            ++leaves;
            EXPECT_EQ(node.children, nullptr);
        } else {
            // A failed ASSERT returns from the lambda only: it skips the loop that would index a
            // null array, and the walk goes on.
            ASSERT_NE(node.children, nullptr);
            for (int i = 0; i < TreeNode::kChildCount; ++i)
                EXPECT_EQ(node.children[i].depth, node.depth + 1);
        }
        if (&node != &root) {
            EXPECT_EQ(node.rings, nullptr);
        }
    });
    // 1 + 5 + 25 + 125 + 625 + 3125 = 3906, the last term being the leaves.
    EXPECT_EQ(nodes, 3906);
    EXPECT_EQ(leaves, 3125);
}

TEST(TreeNode, ResetRestoresEveryNodeAndKeepsPlacementsAndParameters)
{
    TreeNode root;
    ASSERT_TRUE(root.Create(nullptr));
    root.AppendRing(0.5f, 2.0f, 0.0f, 0.6f, 3, 9000);
    root.branchCount = 2;
    root.depthLimit = 4;
    ForEachNode(root, [](TreeNode& node) {
        node.visibleStart = 3;
        node.visibleEnd = 5;
        node.capsVisible = 0;
        // Element 12 is zero in the identity, so a Reset that rebuilt the placement would lose the
        // 7.
        node.placement[12] = 7.0f;
    });
    EXPECT_EQ(root.Reset(0.6f), 1);
    ForEachNode(root, [](TreeNode& node) {
        EXPECT_EQ(node.visibleStart, 0);
        EXPECT_EQ(node.visibleEnd, 0);
        EXPECT_EQ(node.growLength, 0);
        EXPECT_TRUE(node.capsVisible);
        EXPECT_EQ(node.placement[12], 7.0f);
    });
    EXPECT_EQ(root.ringCount, 1);
    EXPECT_EQ(root.branchCount, 2);
    EXPECT_EQ(root.depthLimit, 4);
}

// The first allocation is the ring array, the next ones the children arrays.
TEST(TreeNode, CreateFailsWhenAnyAllocationFails)
{
    // The 781 parents' arrays and the ring array make 782 allocations, so 780 fails with nearly
    // the whole hierarchy already built.
    for (int after : {0, 1, 7, 780}) {
        platform::faults::Scoped fault(TreeNode::kAllocateFault, 1, after);
        TreeNode root;
        EXPECT_FALSE(root.Create(nullptr)) << "allocation " << after;
    }
}

} // namespace
