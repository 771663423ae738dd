/*
 * Builds quaternions from an axis and angle, composes them and turns them into matrices in the
 * column-vector form of Matrix4::FromAxisAngle. Nothing here normalises: a pure rotation needs a
 * unit axis and a unit quaternion.
 */
#include "graphics/Quaternion.h"

#include <cmath>

#include "graphics/Matrix4.h"
#include "graphics/Vector3.h"

void Quaternion::SetIdentity()
{
    *this = Quaternion();
}

Quaternion& Quaternion::FromAxisAngle(const Vector3& axis, float radians)
{
    // A quarter turn about z gives z and w of about 0.7071, from which ToMatrix makes m[0][0] 0
    // and m[1][0] 1.
    const float s = std::sin(radians / 2.0f);
    x = s * axis.x;
    y = s * axis.y;
    z = s * axis.z;
    w = std::cos(radians / 2.0f);
    return *this;
}

// With b first in the cross product, this is the Hamilton product b times a: the result turns by
// a, then by b. The locals let either operand be this object.
Quaternion& Quaternion::Multiply(const Quaternion& a, const Quaternion& b)
{
    // Vector part a.w b.v + b.w a.v + b.v x a.v; scalar part a.w b.w - a.v . b.v.
    const float rx = a.w * b.x + b.w * a.x + (b.y * a.z - b.z * a.y);
    const float ry = a.w * b.y + b.w * a.y + (b.z * a.x - b.x * a.z);
    const float rz = a.w * b.z + b.w * a.z + (b.x * a.y - b.y * a.x);
    const float rw = a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z);
    x = rx;
    y = ry;
    z = rz;
    w = rw;
    return *this;
}

Matrix4& Quaternion::ToMatrix(Matrix4& out) const
{
    out.m[0][0] = 1 - 2 * (y * y + z * z), out.m[0][1] = 2 * (x * y - z * w), out.m[0][2] = 2 * (x * z + y * w);
    out.m[1][0] = 2 * (x * y + z * w), out.m[1][1] = 1 - 2 * (x * x + z * z), out.m[1][2] = 2 * (y * z - x * w);
    out.m[2][0] = 2 * (x * z - y * w), out.m[2][1] = 2 * (y * z + x * w), out.m[2][2] = 1 - 2 * (x * x + y * y);
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
    out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
    out.m[3][3] = 1.0f;
    return out;
}
