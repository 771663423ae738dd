/*
 * Pins down the geometry of a growing ring chain: where a new ring lands for a given length, bend
 * and roll, how adding it turns the ring before it, and when an append is refused. The fixture
 * creates the root first, so each chain starts from the base ring at the origin, pointing up.
 * Expected points are worked out by hand to three decimals.
 */
#include <gtest/gtest.h>

#include "tree/TreeNode.h"

namespace {

class TreePath : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests may index rings without
    // checking Create again.
    void SetUp() override { ASSERT_TRUE(root.Create(nullptr)); }
    TreeNode root;
};

void ExpectPoint(const Vector3& v, float x, float y, float z)
{
    // Half a unit in the third decimal, to match expectations rounded to three places.
    EXPECT_NEAR(v.x, x, 0.0005f);
    EXPECT_NEAR(v.y, y, 0.0005f);
    EXPECT_NEAR(v.z, z, 0.0005f);
}

TEST_F(TreePath, FirstRingBendsAwayFromTheFirstVertexSide)
{
    const TreeRing base = root.rings[0];
    ASSERT_TRUE(root.AppendRing(0.8f, 3.0f, 0.0f, 0.6f, 1, 5000));
    const TreeRing& ring = root.rings[1];
    // A step of 0.8 tilted by 3 degrees: y = 0.8 cos 3° = 0.799 and z = -0.8 sin 3° = -0.042.
    ExpectPoint(ring.center, 0.0f, 0.799f, -0.042f);
    ExpectPoint(ring.direction, 0.0f, 0.999f, -0.052f);
    // Vertex 0 lies on the axis of this bend, so it only moves along with the centre.
    ExpectPoint(ring.vertices[0], 0.6f, 0.799f, -0.042f);
    EXPECT_EQ(ring.prev, &root.rings[0]);
    EXPECT_EQ(ring.code, 1);
    EXPECT_EQ(ring.amplitude, 5000);
    EXPECT_FLOAT_EQ(ring.radius, 0.6f);
    // The base ring is never re-oriented.
    for (int k = 0; k < TreeRing::kVertexCount; ++k) {
        EXPECT_EQ(root.rings[0].vertices[k].x, base.vertices[k].x);
        EXPECT_EQ(root.rings[0].vertices[k].z, base.vertices[k].z);
    }
    EXPECT_EQ(root.rings[0].direction.y, 1.0f);
    EXPECT_EQ(root.ringCount, 2);
    EXPECT_EQ(root.growLength, 2);
    EXPECT_EQ(root.visibleEnd, 2);
}

TEST_F(TreePath, RollTurnsTheSideOfTheBend)
{
    ASSERT_TRUE(root.AppendRing(0.8f, 3.0f, 90.0f, 0.6f, 1, 5000));
    ExpectPoint(root.rings[1].center, -0.042f, 0.799f, 0.0f);
}

TEST_F(TreePath, SecondRingTurnsTheFirstToTheChord)
{
    root.AppendRing(0.8f, 3.0f, 0.0f, 0.6f, 1, 5000);
    root.AppendRing(0.8f, 3.0f, 0.0f, 0.6f, 1, 5000);
    // The bends add up: the second step leans 6 degrees, giving y = 0.799 + 0.796 and z = -0.042 -
    // 0.084.
    ExpectPoint(root.rings[2].center, 0.0f, 1.595f, -0.125f);
    // Ring 1 now follows the line from ring 0 to ring 2, which leans 4.5 degrees, midway between
    // the two steps: cos 4.5° = 0.997, sin 4.5° = 0.078.
    ExpectPoint(root.rings[1].direction, 0.0f, 0.997f, -0.078f);
    // Ring 1's points stay at its radius, normals toward its centre.
    const TreeRing& ring = root.rings[1];
    for (const Vector3& v : ring.vertices) {
        const Vector3 spoke = v.Subtract(ring.center);
        EXPECT_NEAR(spoke.Dot(spoke), 0.36f, 1e-5f);
        EXPECT_NEAR(spoke.Dot(ring.direction), 0.0f, 1e-5f);
        EXPECT_NEAR(v.nx * 0.6f, -spoke.x, 1e-5f);
    }
}

TEST_F(TreePath, WithoutABendThePathGoesStraightOn)
{
    root.AppendRing(0.8f, 3.0f, 45.0f, 0.6f, 2, 6000);
    // A copy, because the next append may turn ring 1 in place.
    const TreeRing before = root.rings[1];
    ASSERT_TRUE(root.AppendRing(0.5f, 0.0f, 0.0f, 0.3f, 0, 0));
    const TreeRing& ring = root.rings[2];
    const Vector3 d = before.direction;
    ExpectPoint(ring.center, before.center.x + 0.5f * d.x, before.center.y + 0.5f * d.y,
                before.center.z + 0.5f * d.z);
    ExpectPoint(ring.axis, before.axis.x, before.axis.y, before.axis.z);
    for (int k = 0; k < TreeRing::kVertexCount; ++k) {
        // The radius drops from 0.6 to 0.3, so each spoke should halve without turning.
        const Vector3 was = before.vertices[k].Subtract(before.center).Scale(0.5f);
        const Vector3 now = ring.vertices[k].Subtract(ring.center);
        ExpectPoint(now, was.x, was.y, was.z);
    }
}

TEST_F(TreePath, TheChainHoldsAtMost1024Rings)
{
    // The base ring counts as one, so these 1022 appends bring the chain to 1023, one short of
    // full.
    for (int i = 1; i < 1023; ++i)
        ASSERT_TRUE(root.AppendRing(0.4f, 3.0f, 0.0f, 0.6f, 0, 0));
    EXPECT_EQ(root.ringCount, 1023);
    EXPECT_TRUE(root.AppendRing(0.4f, 3.0f, 0.0f, 0.6f, 0, 0));
    EXPECT_EQ(root.ringCount, 1024);
    EXPECT_EQ(root.rings[1023].prev, &root.rings[1022]);
    const TreeRing last = root.rings[1023];
    EXPECT_FALSE(root.AppendRing(0.4f, 3.0f, 0.0f, 0.6f, 0, 0));
    EXPECT_FALSE(root.AppendRingAt(Vector3(0.0f, 1.0f, 0.0f), 0.6f, 0, 0));
    EXPECT_EQ(root.ringCount, 1024);
    EXPECT_EQ(root.visibleEnd, 1024);
    EXPECT_EQ(root.rings[1023].direction.x, last.direction.x);
}

// Uses no fixture, so Create has not run and there is no base ring to extend.
TEST(TreePathUnset, AChainNeverResetIsRefused)
{
    TreeNode root;
    EXPECT_FALSE(root.AppendRing(0.8f, 3.0f, 0.0f, 0.6f, 1, 5000));
    EXPECT_EQ(root.ringCount, 0);
}

} // namespace
