/*
 * Checks the matrix, quaternion and vector arithmetic against hand-worked numbers, known rotations
 * and one another. Elements are stored row by row with translation in elements 12 to 14, while
 * Vector3::Transform treats the vector as a column and leaves translation out. Expected matrices
 * come from literal elements or from FromAxisAngle, and products that must match exactly are
 * compared with a tolerance of zero.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/Angles.h"
#include "graphics/Matrix4.h"
#include "graphics/Quaternion.h"
#include "graphics/Vector3.h"
#include "tests/support/GeometryExpectations.h"

namespace {

using testsupport::ExpectOnlyPosition;
using testsupport::ExpectQuaternionNear;
using testsupport::kTolerance;
using testsupport::Record;

void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance = kTolerance)
{
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(actual[k], expected[k], tolerance) << "element " << k;
}

// Fills elements in row-major order and expects exactly sixteen values, since a shorter list would
// leave the rest as the constructor left them and a longer one would run past the end.
Matrix4 FromElements(std::initializer_list<float> elements)
{
    Matrix4 matrix;
    int k = 0;
    for (float element : elements)
        matrix[k++] = element;
    return matrix;
}

// A rotation with translation: 30 degrees about a tilted axis, moved by (3, -2, 5).
Matrix4 RotationWithTranslation()
{
    Matrix4 rotation;
    // The axis has length 3, so the matrix is a pure rotation only because FromAxisAngle scales it
    // to (1/3, 2/3, 2/3).
    rotation.FromAxisAngle(Vector3(1, 2, 2), 30 * kRadiansPerDegree);
    rotation[12] = 3, rotation[13] = -2, rotation[14] = 5;
    return rotation;
}

} // namespace

TEST(Matrix4Test, MultiplyIsTheRowMajorProductWhateverOperandIsTheOutput)
{
    const Matrix4 a = FromElements({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const Matrix4 b = FromElements({2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 2, 0, 0, 4, 0, 1});
    Matrix4 product;
    a.Multiply(product, b);
    // Row 0: (1 2 3 4) times b's columns.
    EXPECT_EQ(product[0], 1 * 2 + 3 * 1);
    // Column 1 of b is (0, 1, 0, 4), so this is 2 + 16 = 18; reading b by rows would give 14.
    EXPECT_EQ(product[1], 2 * 1 + 4 * 4);
    EXPECT_EQ(product[2], 1 * 1 + 3 * 2);
    EXPECT_EQ(product[3], 2 * 3 + 4 * 1);
    EXPECT_EQ(product[15], 14 * 3 + 16 * 1);

    // The output may be either operand: the result has to be finished before the inputs are
    // overwritten, or later elements would be built from new values.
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
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(m[k], (k % 5 == 0) ? 1.0f : 0.0f);
    m.SetZero();
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(m[k], 0.0f);
}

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
    // Column c of the transposed rotation is row c of m, hence m.m[column][...] here.
    for (int column = 0; column < 3; ++column)
        EXPECT_NEAR(inverse.m[3][column], -(t[0] * m.m[column][0] + t[1] * m.m[column][1] + t[2] * m.m[column][2]),
                    kTolerance);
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
    // The upper block has determinant 2 * 4 * 0.5 = 4 and an off-diagonal 1, so its transpose is
    // not its inverse and a shortcut for rotations would fail here.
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
    rotation.FromAxisAngle(Vector3(0, 0, 5), 90 * kRadiansPerDegree);
    // About +z by 90 degrees, x turns into y when the vector is a column.
    ExpectOnlyPosition(Vector3(1, 0, 0).Transform(rotation), 0, 1, 0);
    Matrix4 zeroAxis;
    zeroAxis.FromAxisAngle(Vector3(0, 0, 0), 1.0f);
    // With a zero axis the terms built from it vanish, leaving cos(1), about 0.54, on the diagonal
    // instead of a division by zero.
    EXPECT_NEAR(zeroAxis[0], std::cos(1.0f), kTolerance) << "a zero axis is used as it is";
    EXPECT_EQ(zeroAxis[1], 0.0f);
}

TEST(QuaternionTest, MatchesTheAxisAngleMatrixAndComposesAThenB)
{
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
    // The left operand acts first. In the other order y would turn to -x about z and then stay
    // there, so the first check below tells the orders apart.
    both.Multiply(a, b);
    Matrix4 combined;
    both.ToMatrix(combined);
    ExpectOnlyPosition(Vector3(0, 1, 0).Transform(combined), 0, 0, 1);
    ExpectOnlyPosition(Vector3(1, 0, 0).Transform(combined), 0, 1, 0);

    Quaternion intoA = a, intoB = b;
    intoA.Multiply(intoA, b);
    intoB.Multiply(a, intoB);
    ExpectQuaternionNear(intoA, both.x, both.y, both.z, both.w);
    ExpectQuaternionNear(intoB, both.x, both.y, both.z, both.w);
    Quaternion identity;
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
    // The 99s and the 50, 60, 70 row must not reach the result: the rows dotted with (1, 2, 3)
    // give 14, 32 and 50.
    Matrix4 m = FromElements({1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 50, 60, 70, 1});
    ExpectOnlyPosition(a.Transform(m), 1 + 4 + 9, 4 + 10 + 18, 7 + 16 + 27);
    Vector3 zeroed = a;
    zeroed.SetZero();
    ExpectOnlyPosition(zeroed, 0, 0, 0);
}

TEST(Vector3Test, NormalizeAndNormalizedCopy)
{
    Vector3 zero;
    // A zero vector has no direction, so Normalize reports false and leaves it as it was.
    EXPECT_FALSE(zero.Normalize());
    ExpectOnlyPosition(zero, 0, 0, 0);
    Vector3 v(3, 0, 4);
    EXPECT_TRUE(v.Normalize());
    ExpectOnlyPosition(v, 0.6f, 0, 0.8f);

    // Record fills the normal and texture coordinates with 1 to 5, and NormalizedCopy carries them
    // over unchanged while scaling the position.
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
