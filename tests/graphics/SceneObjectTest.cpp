/*
 * Checks how SceneObject turns and moves: Turn takes degrees and a flag choosing the local x axis
 * (true) or y axis (false), and saves the old orientation in previousOrientation, while MoveLocal
 * carries a step through the current orientation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/Angles.h"
#include "graphics/SceneObject.h"
#include "tests/support/GeometryExpectations.h"

namespace {

using testsupport::ExpectOnlyPosition;
using testsupport::ExpectQuaternionNear;
using testsupport::Record;

class TestObject : public SceneObject {
public:
    void Render(IDirect3DDevice9*, const Matrix4&) override {}
};

} // namespace

TEST(SceneObjectTest, StartsAtTheOriginUnturned)
{
    TestObject object;
    EXPECT_STREQ(object.name, "");
    ExpectOnlyPosition(object.position, 0, 0, 0);
    ExpectQuaternionNear(object.orientation, 0, 0, 0, 1);
    ExpectQuaternionNear(object.previousOrientation, 0, 0, 0, 1);
}

TEST(SceneObjectTest, TurnAboutLocalXByNinety)
{
    TestObject object;
    object.Turn(true, 90);
    // A quaternion holds half the angle, hence 45 degrees for a turn of 90.
    const float s = std::sin(45 * kRadiansPerDegree);
    ExpectQuaternionNear(object.orientation, s, 0, 0, std::cos(45 * kRadiansPerDegree));
    ExpectQuaternionNear(object.previousOrientation, 0, 0, 0, 1);
}

TEST(SceneObjectTest, TurnAboutYThenMoveLocalAlongZMovesAlongX)
{
    TestObject object;
    object.position = Record(1, 1, 1);
    object.Turn(false, 90);
    object.MoveLocal(Vector3(0, 0, 1));
    ExpectOnlyPosition(object.position, 2, 1, 1);
}

TEST(SceneObjectTest, TwoTurnsComposeInTheObjectsFrame)
{
    TestObject object;
    object.Turn(true, 330);
    // 330 degrees is not reduced to -30, which would flip the quaternion's signs.
    const float half = 165 * kRadiansPerDegree;
    ExpectQuaternionNear(object.orientation, std::sin(half), 0, 0, std::cos(half));
    object.Turn(false, 30);
    const float root3 = std::sqrt(3.0f);
    // The positive z, sin(165) * sin(15), about 0.067, marks the second turn as local; about the
    // world's y axis it would be negative.
    ExpectQuaternionNear(object.orientation, 0.25f, -0.25f, (2 - root3) / 4, -(2 + root3) / 4);
    ExpectQuaternionNear(object.previousOrientation, std::sin(half), 0, 0, std::cos(half));
}
