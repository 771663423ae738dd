#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tree/TreeNode.h"

namespace {

// A trunk of 21 rings (V = 21), each ring's centre telling its index.
class TreeLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.Create(nullptr));
        for (int i = 1; i < 21; ++i)
            root.AppendRing(0.5f, 2.0f, static_cast<float>(45 * (i % 8)), 0.6f, 1, 5000);
        root.depthLimit = 4;
        root.branchScale = 0.5f;
        root.branchAngle = 60.0f;
    }

    void LayOut(int shapeType, int branchCount)
    {
        root.shapeType = shapeType;
        root.branchCount = branchCount;
        Matrix4 identity;
        identity.SetIdentity();
        root.Layout(identity, root);
    }

    // The ring whose centre a child's base sits on.
    int AttachedRing(const TreeNode& child) const
    {
        for (int r = 0; r < root.ringCount; ++r) {
            const Vector3& c = root.rings[r].center;
            if (child.placement[12] == c.x && child.placement[13] == c.y && child.placement[14] == c.z)
                return r;
        }
        return -1;
    }

    TreeNode root;
};

struct AttachmentCase {
    int shapeType;
    int branchCount;
    std::vector<int> rings;
};

TEST_F(TreeLayout, ChildrenAttachWhereTheShapeSays)
{
    const AttachmentCase cases[] = {
        {0, 4, {11, 16, 19, 19}}, {2, 4, {10, 5, 2, 1}},  {5, 4, {19, 19, 19, 19}},
        {6, 4, {0, 0, 0, 0}},     {1, 4, {4, 8, 12, 16}}, {1, 1, {10}},
        {3, 2, {7, 14}},
    };
    for (const AttachmentCase& c : cases) {
        LayOut(c.shapeType, c.branchCount);
        for (int i = 0; i < c.branchCount; ++i)
            EXPECT_EQ(AttachedRing(root.children[i]), c.rings[i])
                << "shape " << c.shapeType << " count " << c.branchCount << " child " << i;
    }
}

TEST_F(TreeLayout, RightAngledChildrenStartHorizontallyAQuarterTurnApart)
{
    root.branchAngle = 90.0f;
    LayOut(1, 4);
    Vector3 ups[4];
    for (int i = 0; i < 4; ++i) {
        const Matrix4& m = root.children[i].placement;
        // Row 1 carries the trunk's own upward axis.
        ups[i] = Vector3(m[4], m[5], m[6]);
        EXPECT_NEAR(ups[i].y, 0.0f, 1e-6f) << i;
        EXPECT_NEAR(std::sqrt(ups[i].Dot(ups[i])), 0.5f, 1e-6f) << i;
    }
    // A positive tilt leans the first child toward -X.
    EXPECT_NEAR(ups[0].x, -0.5f, 1e-6f);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(ups[i].Dot(ups[(i + 1) % 4]), 0.0f, 1e-6f) << i;
}

// Child i turns about Y by i quarter turns with Ry(phi) carrying -X to
// -X cos(phi) + Z sin(phi): the second child leans toward +Z, the fourth
// toward -Z. Turning the other way would swap them.
TEST_F(TreeLayout, TheChildrenTurnAboutYOneWay)
{
    root.branchAngle = 90.0f;
    LayOut(1, 4);
    const float leans[4][3] = {{-0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.5f}};
    for (int i = 0; i < 4; ++i) {
        const Matrix4& m = root.children[i].placement;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(m[4 + axis], leans[i][axis], 1e-6f) << "child " << i << " axis " << axis;
    }
}

TEST_F(TreeLayout, DeeperNodesComposeTheSameChildMaps)
{
    LayOut(0, 3);
    const Matrix4& first = root.children[0].placement;
    const Matrix4& second = root.children[1].placement;
    // The second child of the first child: L(0) x L(1).
    Matrix4 expected;
    first.Multiply(expected, second);
    const Matrix4& actual = root.children[0].children[1].placement;
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(actual[k], expected[k], 1e-5f) << k;
}

TEST_F(TreeLayout, RootTakesThePlacementGivenAndLeavesIdleNodesAlone)
{
    Matrix4 unused;
    unused.SetIdentity();
    unused[13] = 42.0f;
    root.children[3].placement = unused;
    TreeNode* leaf = &root;
    while (leaf->children)
        leaf = &leaf->children[0];
    leaf->placement = unused;

    Matrix4 given;
    given.SetIdentity();
    given[12] = 2.0f;
    root.branchCount = 2;
    root.Layout(given, root);
    EXPECT_EQ(root.placement[12], 2.0f);
    EXPECT_EQ(root.children[3].placement[13], 42.0f);
    EXPECT_EQ(leaf->placement[13], 42.0f);
    EXPECT_NE(root.children[1].placement[13], 42.0f);
}

// A trunk of the base ring alone has no ring before its tip: its children
// sit at the base instead of reading before the chain.
TEST(TreeLayoutBare, ABaseRingAloneKeepsChildrenAtTheBase)
{
    TreeNode root;
    ASSERT_TRUE(root.Create(nullptr));
    root.branchCount = 4;
    root.branchScale = 0.5f;
    root.branchAngle = 30.0f;
    Matrix4 identity;
    identity.SetIdentity();
    for (int shape : {0, 1, 2, 5, 6}) {
        root.shapeType = shape;
        root.Layout(identity, root);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(root.children[i].placement[13], 0.0f) << shape;
    }
}

} // namespace
