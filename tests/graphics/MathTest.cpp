/*
 * Checks the matrix, quaternion, vector and scene object code, and the D3DX functions used beside
 * it, against results worked out by hand. Matrices are stored row by row with the translation in
 * elements 12 to 14, while Vector3::Transform treats the vector as a column and uses only the 3 x
 * 3 block. The Expect helpers compare whole values, and FromElements, Record and
 * RotationWithTranslation build the inputs. Several tests also pass an operand as the output,
 * which the multiplications must support.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/Angles.h"
#include "graphics/Matrix4.h"
#include "graphics/Quaternion.h"
#include "graphics/SceneObject.h"
#include "graphics/Vector3.h"
#include "platform/d3dx9.h"

namespace {

// An absolute tolerance for results that go through sines, roots or divisions. Values that must
// come out exactly are compared with EXPECT_EQ or a tolerance of 0.
constexpr float kTolerance = 1e-5f;

void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance = kTolerance)
{
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(actual[k], expected[k], tolerance) << "element " << k;
}

// Compares the components themselves. A quaternion and its negative describe the same turn, but
// here the opposite signs fail.
void ExpectQuaternionNear(const Quaternion& q, float x, float y, float z, float w)
{
    EXPECT_NEAR(q.x, x, kTolerance);
    EXPECT_NEAR(q.y, y, kTolerance);
    EXPECT_NEAR(q.z, z, kTolerance);
    EXPECT_NEAR(q.w, w, kTolerance);
}

// The normal and texture fields must be exactly zero, which shows that an operation did not carry
// them over from its inputs.
void ExpectOnlyPosition(const Vector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, kTolerance);
    EXPECT_NEAR(v.y, y, kTolerance);
    EXPECT_NEAR(v.z, z, kTolerance);
    EXPECT_EQ(v.nx, 0.0f);
    EXPECT_EQ(v.ny, 0.0f);
    EXPECT_EQ(v.nz, 0.0f);
    EXPECT_EQ(v.u, 0.0f);
    EXPECT_EQ(v.v, 0.0f);
}

// Fills row by row. The list must not have more than 16 values, as the index is not checked.
Matrix4 FromElements(std::initializer_list<float> elements)
{
    Matrix4 matrix;
    int k = 0;
    for (float element : elements)
        matrix[k++] = element;
    return matrix;
}

// Gives the five other fields nonzero values, so that a result which copies them is noticed.
Vector3 Record(float x, float y, float z)
{
    Vector3 v(x, y, z);
    v.nx = 1, v.ny = 2, v.nz = 3, v.u = 4, v.v = 5;
    return v;
}

// A rotation with translation: 30 degrees about a tilted axis, moved by (3, -2, 5).
Matrix4 RotationWithTranslation()
{
    Matrix4 rotation;
    rotation.FromAxisAngle(Vector3(1, 2, 2), 30 * kRadiansPerDegree);
    // Set after the rotation is built, so that nothing FromAxisAngle writes can replace the
    // translation.
    rotation[12] = 3, rotation[13] = -2, rotation[14] = 5;
    return rotation;
}

// Has a Render that draws nothing, so the tests can create an object and look only at its position
// and orientation.
class TestObject : public SceneObject {
public:
    void Render(IDirect3DDevice9*, const Matrix4&) override {}
};

} // namespace

TEST(Matrix4Test, MultiplyIsTheRowMajorProductWhateverOperandIsTheOutput)
{
    const Matrix4 a = FromElements({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const Matrix4 b = FromElements({2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 2, 0, 0, 4, 0, 1});
    Matrix4 product;
    a.Multiply(product, b);
    // Row 0: (1 2 3 4) times b's columns.
    EXPECT_EQ(product[0], 1 * 2 + 3 * 1);
    // Row 0 of a times column 1 of b, which is (0, 1, 0, 4): 2 + 16 = 18.
    EXPECT_EQ(product[1], 2 * 1 + 4 * 4);
    EXPECT_EQ(product[2], 1 * 1 + 3 * 2);
    EXPECT_EQ(product[3], 2 * 3 + 4 * 1);
    EXPECT_EQ(product[15], 14 * 3 + 16 * 1);

    // The output may be either operand. Writing results straight into `left` would change element
    // 0 from 1 to 5 before element 2 needs it, giving 5 + 6 = 11 instead of 7.
    Matrix4 left = a;
    left.Multiply(left, b);
    ExpectMatrixNear(left, product, 0.0f);
    Matrix4 right = b;
    a.Multiply(right, right);
    ExpectMatrixNear(right, product, 0.0f);
}

TEST(Matrix4Test, IdentityZeroAndCopy)
{
    Matrix4 m = FromElements({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Matrix4 copy;
    EXPECT_EQ(&copy.CopyFrom(m), &copy);
    ExpectMatrixNear(copy, m, 0.0f);
    m.SetIdentity();
    // In a flat 4 x 4 matrix the diagonal is at 0, 5, 10 and 15, the multiples of 5.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(m[k], (k % 5 == 0) ? 1.0f : 0.0f);
    m.SetZero();
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(m[k], 0.0f);
}

// There is no translation here, so the whole 4 x 4 inverse can be compared with the transpose.
TEST(Matrix4Test, InverseAffineOfARotationIsItsTranspose)
{
    Matrix4 rotation;
    rotation.FromAxisAngle(Vector3(0.3f, -1, 0.5f), 1.1f);
    Matrix4 inverse;
    rotation.InverseAffine(inverse);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(inverse.m[i][j], rotation.m[j][i], kTolerance);
}

TEST(Matrix4Test, InverseAffineUndoesRotationAndTranslation)
{
    const Matrix4 m = RotationWithTranslation();
    Matrix4 inverse;
    m.InverseAffine(inverse);
    // The translation row is -t times the transposed rotation.
    const float t[3] = {3, -2, 5};
    // Row `column` of the original is that column of the transposed rotation, so each value is
    // minus the dot product of t with a row.
    for (int column = 0; column < 3; ++column)
        EXPECT_NEAR(inverse.m[3][column], -(t[0] * m.m[column][0] + t[1] * m.m[column][1] + t[2] * m.m[column][2]),
                    kTolerance);
    // The fourth column must be exact and not merely close, so that the result stays affine.
    EXPECT_EQ(inverse[3], 0.0f);
    EXPECT_EQ(inverse[7], 0.0f);
    EXPECT_EQ(inverse[11], 0.0f);
    EXPECT_EQ(inverse[15], 1.0f);
    Matrix4 product, identity;
    m.Multiply(product, inverse);
    identity.SetIdentity();
    ExpectMatrixNear(product, identity);
}

TEST(Matrix4Test, InverseAffineOfAScaledBlockUsesTheDeterminant)
{
    // The 3 x 3 block has determinant 2 * 4 * 0.5 = 4 and is no rotation, so a transpose would not
    // invert it. The true inverse has the rows (0.5, 0, 0), (0, 0.25, 0), (-1, 0, 2) and the
    // translation (7, -2, -20).
    const Matrix4 m = FromElements({2, 0, 0, 0, 0, 4, 0, 0, 1, 0, 0.5f, 0, 6, 8, 10, 1});
    Matrix4 inverse;
    m.InverseAffine(inverse);
    Matrix4 product, identity;
    m.Multiply(product, inverse);
    identity.SetIdentity();
    ExpectMatrixNear(product, identity);
}

TEST(Matrix4Test, FromAxisAngleIsAColumnVectorRotationAndNormalisesTheAxis)
{
    Matrix4 rotation;
    // The axis has length 5; used without normalising, it would scale the result.
    rotation.FromAxisAngle(Vector3(0, 0, 5), 90 * kRadiansPerDegree);
    // About +z by 90 degrees, x turns into y when the vector is a column.
    ExpectOnlyPosition(Vector3(1, 0, 0).Transform(rotation), 0, 1, 0);
    Matrix4 zeroAxis;
    zeroAxis.FromAxisAngle(Vector3(0, 0, 0), 1.0f);
    // With a zero axis only the cosine is left on the diagonal, about 0.54, and no division by the
    // zero length may turn it into NaN.
    EXPECT_NEAR(zeroAxis[0], std::cos(1.0f), kTolerance) << "a zero axis is used as it is";
    EXPECT_EQ(zeroAxis[1], 0.0f);
}

TEST(QuaternionTest, MatchesTheAxisAngleMatrixAndComposesAThenB)
{
    // Normalised first, so that the quaternion and the matrix start from the same unit axis.
    const Vector3 axis = Vector3(1, 2, 2).NormalizedCopy();
    Quaternion q;
    q.FromAxisAngle(axis, 0.7f);
    Matrix4 fromQuaternion, fromAxis;
    q.ToMatrix(fromQuaternion);
    fromAxis.FromAxisAngle(axis, 0.7f);
    ExpectMatrixNear(fromQuaternion, fromAxis);

    // a: 90 degrees about x, then b: 90 degrees about z. y goes to z, then stays.
    Quaternion a, b, both;
    a.FromAxisAngle(Vector3(1, 0, 0), 90 * kRadiansPerDegree);
    b.FromAxisAngle(Vector3(0, 0, 1), 90 * kRadiansPerDegree);
    // The order matters: b before a would send y to -x, where the turn about x leaves it.
    both.Multiply(a, b);
    Matrix4 combined;
    both.ToMatrix(combined);
    ExpectOnlyPosition(Vector3(0, 1, 0).Transform(combined), 0, 0, 1);
    ExpectOnlyPosition(Vector3(1, 0, 0).Transform(combined), 0, 1, 0);

    // As with the matrices, the output may be either factor, so no component may be overwritten
    // while it is still needed.
    Quaternion intoA = a, intoB = b;
    intoA.Multiply(intoA, b);
    intoB.Multiply(a, intoB);
    ExpectQuaternionNear(intoA, both.x, both.y, both.z, both.w);
    ExpectQuaternionNear(intoB, both.x, both.y, both.z, both.w);
    Quaternion identity;
    // Makes the value differ from the identity first, so SetIdentity has something to reset.
    identity.x = 5;
    identity.SetIdentity();
    ExpectQuaternionNear(identity, 0, 0, 0, 1);
}

TEST(Vector3Test, OperationsReadAndProducePositionsOnly)
{
    const Vector3 a = Record(1, 2, 3), b = Record(4, -5, 6);
    EXPECT_EQ(a.Dot(b), 4 - 10 + 18);
    ExpectOnlyPosition(a.Cross(b), 2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4);
    ExpectOnlyPosition(a.Add(b), 5, -3, 9);
    ExpectOnlyPosition(a.Subtract(b), -3, 7, -3);
    ExpectOnlyPosition(a.Scale(2), 2, 4, 6);
    // The 99s and the translation row must have no effect. For (1, 2, 3) the first result is row 0
    // times the vector: 1 + 4 + 9 = 14.
    Matrix4 m = FromElements({1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 50, 60, 70, 1});
    ExpectOnlyPosition(a.Transform(m), 1 + 4 + 9, 4 + 10 + 18, 7 + 16 + 27);
    Vector3 zeroed = a;
    zeroed.SetZero();
    ExpectOnlyPosition(zeroed, 0, 0, 0);
}

TEST(Vector3Test, NormalizeAndNormalizedCopy)
{
    // A zero vector has no direction: Normalize returns false and leaves it at zero.
    Vector3 zero;
    EXPECT_FALSE(zero.Normalize());
    ExpectOnlyPosition(zero, 0, 0, 0);
    Vector3 v(3, 0, 4);
    EXPECT_TRUE(v.Normalize());
    ExpectOnlyPosition(v, 0.6f, 0, 0.8f);

    // Unlike Add or Scale, NormalizedCopy keeps the normal and texture fields, even for a vector
    // of length zero.
    const Vector3 copy = Record(0, 3, 4).NormalizedCopy();
    EXPECT_NEAR(copy.y, 0.6f, kTolerance);
    EXPECT_NEAR(copy.z, 0.8f, kTolerance);
    EXPECT_EQ(copy.nx, 1);
    EXPECT_EQ(copy.ny, 2);
    EXPECT_EQ(copy.nz, 3);
    EXPECT_EQ(copy.u, 4);
    EXPECT_EQ(copy.v, 5);
    const Vector3 zeroCopy = Record(0, 0, 0).NormalizedCopy();
    EXPECT_EQ(zeroCopy.x, 0);
    EXPECT_EQ(zeroCopy.v, 5);
}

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
    // A quaternion holds half the angle, so a turn of 90 degrees gives the sine and cosine of 45.
    const float s = std::sin(45 * kRadiansPerDegree);
    ExpectQuaternionNear(object.orientation, s, 0, 0, std::cos(45 * kRadiansPerDegree));
    // Turn keeps the orientation from before the turn here.
    ExpectQuaternionNear(object.previousOrientation, 0, 0, 0, 1);
}

TEST(SceneObjectTest, TurnAboutYThenMoveLocalAlongZMovesAlongX)
{
    TestObject object;
    // Starts with the other fields nonzero, so the check below also shows that MoveLocal clears
    // them. The turn about y takes local +z to world +x, which moves x from 1 to 2.
    object.position = Record(1, 1, 1);
    object.Turn(false, 90);
    object.MoveLocal(Vector3(0, 0, 1));
    ExpectOnlyPosition(object.position, 2, 1, 1);
}

TEST(SceneObjectTest, TwoTurnsComposeInTheObjectsFrame)
{
    TestObject object;
    object.Turn(true, 330);
    // 330 degrees is not reduced to -30: the half angle 165 has a negative cosine, and the
    // expected signs depend on that.
    const float half = 165 * kRadiansPerDegree;
    ExpectQuaternionNear(object.orientation, std::sin(half), 0, 0, std::cos(half));
    object.Turn(false, 30);
    const float root3 = std::sqrt(3.0f);
    // With half angles 165 and 15, x is sin 165 * cos 15 = 0.25 and w is cos 165 * cos 15, about
    // -0.933. The positive z shows that the second turn is about the object's own y axis; about
    // the world's axis it would be negative.
    ExpectQuaternionNear(object.orientation, 0.25f, -0.25f, (2 - root3) / 4, -(2 + root3) / 4);
    ExpectQuaternionNear(object.previousOrientation, std::sin(half), 0, 0, std::cos(half));
}

TEST(D3DXMathTest, LookAtMapsTheEyeToTheOriginAndTheTargetOntoPositiveZ)
{
    const D3DXVECTOR3 eye(0, 20, -60), at(0, 15, 0), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // Multiplies the point as a row vector with w = 1 and returns one column of the result, so the
    // translation in row 3 counts.
    auto apply = [&](const D3DXVECTOR3& p, int column) {
        return p.x * view.m[0][column] + p.y * view.m[1][column] + p.z * view.m[2][column] + view.m[3][column];
    };
    for (int column = 0; column < 3; ++column)
        EXPECT_NEAR(apply(eye, column), 0.0f, 1e-4f);
    EXPECT_NEAR(apply(at, 0), 0.0f, 1e-4f);
    EXPECT_NEAR(apply(at, 1), 0.0f, 1e-4f);
    // The target is 60 ahead of the eye and 5 below it, so its depth is their distance, about
    // 60.21.
    EXPECT_NEAR(apply(at, 2), std::sqrt(60.0f * 60.0f + 5.0f * 5.0f), 1e-3f);
    EXPECT_EQ(view._44, 1.0f);
    // A point right of the eye (world +x) is on the view's +x: left-handed.
    EXPECT_GT(apply(D3DXVECTOR3(10, 20, -60), 0), 0.0f);
}

TEST(D3DXMathTest, PerspectiveMapsNearAndFarToZeroAndOne)
{
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, 640.0f / 480.0f, 1.0f, 1000.0f);
    const float yScale = 1.0f / std::tan(0.7853982f / 2);
    EXPECT_NEAR(projection._22, yScale, kTolerance);
    EXPECT_NEAR(projection._11, yScale * 480.0f / 640.0f, kTolerance);
    // This 1 copies the view depth into the clip w, which is why the loop below divides by z.
    EXPECT_EQ(projection._34, 1.0f);
    EXPECT_EQ(projection._44, 0.0f);
    for (float z : {1.0f, 1000.0f}) {
        const float clipZ = z * projection._33 + projection._43;
        // Depth 1 is the near plane and must give 0; depth 1000 is the far plane and must give 1.
        EXPECT_NEAR(clipZ / z, z == 1.0f ? 0.0f : 1.0f, 1e-5f);
    }
}

TEST(D3DXMathTest, NormalizeGivesUnitLengthAndZeroForZero)
{
    const D3DXVECTOR3 down(0, -8, 0), zero(0, 0, 0);
    D3DXVECTOR3 out(9, 9, 9);
    D3DXVec3Normalize(&out, &down);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, -1.0f);
    EXPECT_EQ(out.z, 0.0f);
    // `out` still holds -1 in y from the call before, so a zero shows that the function wrote its
    // result and did not divide by the zero length.
    D3DXVec3Normalize(&out, &zero);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
}
