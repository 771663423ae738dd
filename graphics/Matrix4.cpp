/*
 * Fills, copies, multiplies and inverts 4 x 4 matrices and builds rotations in them. Translation
 * sits in the fourth row, as row vectors need, while FromAxisAngle writes its rotation for column
 * vectors, so its result must be transposed before it joins device transforms. Methods that return
 * a matrix return the one they wrote, which lets calls be chained.
 */
#include "graphics/Matrix4.h"

#include <cmath>

#include "graphics/Vector3.h"
#include "platform/core/matrix.h"

void Matrix4::SetIdentity()
{
    SetZero();
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
}

void Matrix4::SetZero()
{
    for (int k = 0; k < 16; ++k)
        (*this)[k] = 0.0f;
}

Matrix4& Matrix4::CopyFrom(const Matrix4& source)
{
    for (int k = 0; k < 16; ++k)
        (*this)[k] = source[k];
    return *this;
}

Matrix4& Matrix4::Multiply(Matrix4& out, const Matrix4& right) const
{
    platform::MultiplyMatrices(&m[0][0], &right.m[0][0], &out.m[0][0]);
    return out;
}

Matrix4& Matrix4::InverseAffine(Matrix4& out) const
{
    const float a = m[0][0], b = m[0][1], c = m[0][2];
    const float d = m[1][0], e = m[1][1], f = m[1][2];
    const float g = m[2][0], h = m[2][1], i = m[2][2];
    // Cofactors of the 3 x 3 block, transposed into the adjugate.
    const float c00 = e * i - f * h, c01 = -(d * i - f * g), c02 = d * h - e * g;
    const float c10 = -(b * i - c * h), c11 = a * i - c * g, c12 = -(a * h - b * g);
    const float c20 = b * f - c * e, c21 = -(a * f - c * d), c22 = a * e - b * d;
    // Expands along the first row, reusing the cofactors that also fill the inverse's first
    // column.
    const float determinant = a * c00 + b * c01 + c * c02;
    Matrix4 inverse;
    inverse.m[0][0] = c00 / determinant, inverse.m[0][1] = c10 / determinant, inverse.m[0][2] = c20 / determinant;
    inverse.m[1][0] = c01 / determinant, inverse.m[1][1] = c11 / determinant, inverse.m[1][2] = c21 / determinant;
    inverse.m[2][0] = c02 / determinant, inverse.m[2][1] = c12 / determinant, inverse.m[2][2] = c22 / determinant;
    const float tx = m[3][0], ty = m[3][1], tz = m[3][2];
    // A point maps as p' = pR + t, so the way back needs -t times the inverted block, which must
    // be complete by now. Scale 2 with tx 6 takes 1 to 8; the inverse holds 0.5 and -3, and 8 *
    // 0.5 - 3 = 1.
    for (int column = 0; column < 3; ++column)
        inverse.m[3][column] =
            -(tx * inverse.m[0][column] + ty * inverse.m[1][column] + tz * inverse.m[2][column]);
    inverse.m[0][3] = inverse.m[1][3] = inverse.m[2][3] = 0.0f;
    inverse.m[3][3] = 1.0f;
    return out.CopyFrom(inverse);
}

Matrix4& Matrix4::FromAxisAngle(const Vector3& axis, float radians)
{
    float x = axis.x, y = axis.y, z = axis.z;
    const float length = std::sqrt(x * x + y * y + z * z);
    // Dividing by a zero length would spread NaN through the block.
    if (length != 0.0f) {
        x /= length;
        y /= length;
        z /= length;
    }
    const float ca = std::cos(radians), sa = std::sin(radians), k = 1.0f - ca;
    // A quarter turn about z gives m[0][1] = -1 and m[1][0] = 1, taking column (1, 0, 0) to (0, 1,
    // 0).
    m[0][0] = ca + k * x * x, m[0][1] = k * x * y - sa * z, m[0][2] = k * x * z + sa * y, m[0][3] = 0.0f;
    m[1][0] = k * x * y + sa * z, m[1][1] = ca + k * y * y, m[1][2] = k * y * z - sa * x, m[1][3] = 0.0f;
    m[2][0] = k * x * z - sa * y, m[2][1] = k * y * z + sa * x, m[2][2] = ca + k * z * z, m[2][3] = 0.0f;
    m[3][0] = 0.0f, m[3][1] = 0.0f, m[3][2] = 0.0f, m[3][3] = 1.0f;
    return *this;
}
