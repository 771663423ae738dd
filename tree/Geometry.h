// The tree's geometry helpers: the turns its path is built from (Rodrigues'
// rotation through the system's own axis-angle matrix) and the device-
// convention matrices that place, swell and flatten its copies.
#pragma once

#include <cmath>

#include "graphics/Angles.h"
#include "graphics/Matrix4.h"
#include "graphics/Vector3.h"

namespace tree {

inline float Radians(float degrees)
{
    return degrees * kRadiansPerDegree;
}

// v turned about normalize(axis) by `radians`, right-handed.
inline Vector3 Rotated(const Vector3& v, const Vector3& axis, float radians)
{
    Matrix4 rotation;
    rotation.FromAxisAngle(axis, radians);
    return v.Transform(rotation);
}

// v as a row vector times the rotation's matrix: the turn by -radians.
inline Vector3 RotatedBack(const Vector3& v, const Vector3& axis, float radians)
{
    Matrix4 r;
    r.FromAxisAngle(axis, radians);
    return Vector3(v.x * r[0] + v.y * r[4] + v.z * r[8], v.x * r[1] + v.y * r[5] + v.z * r[9],
                   v.x * r[2] + v.y * r[6] + v.z * r[10]);
}

inline Matrix4 Identity()
{
    Matrix4 m;
    m.SetIdentity();
    return m;
}

inline Matrix4 Scaling(float sx, float sy, float sz)
{
    Matrix4 m = Identity();
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
    return m;
}

inline Matrix4 Scaling(float s)
{
    return Scaling(s, s, s);
}

inline Matrix4 RotationZ(float radians)
{
    Matrix4 m = Identity();
    m[0] = std::cos(radians);
    m[1] = std::sin(radians);
    m[4] = -std::sin(radians);
    m[5] = std::cos(radians);
    return m;
}

inline Matrix4 RotationY(float radians)
{
    Matrix4 m = Identity();
    m[0] = std::cos(radians);
    m[2] = -std::sin(radians);
    m[8] = std::sin(radians);
    m[10] = std::cos(radians);
    return m;
}

inline Matrix4 Translation(float x, float y, float z)
{
    Matrix4 m = Identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

inline Matrix4 Product(const Matrix4& a, const Matrix4& b)
{
    Matrix4 out;
    a.Multiply(out, b);
    return out;
}

} // namespace tree
