/*
 * Vector arithmetic on x, y and z alone. Results built through the three-float constructor have a
 * zero normal and texture pair; NormalizedCopy starts from the whole record and keeps them.
 */
#include "graphics/Vector3.h"

#include <cmath>

#include "graphics/Matrix4.h"

Vector3::Vector3() : Vector3(0.0f, 0.0f, 0.0f) {}

Vector3::Vector3(float px, float py, float pz) : x(px), y(py), z(pz), nx(0), ny(0), nz(0), u(0), v(0) {}

void Vector3::SetZero()
{
    *this = Vector3();
}

float Vector3::Dot(const Vector3& o) const
{
    return x * o.x + y * o.y + z * o.z;
}

Vector3 Vector3::Cross(const Vector3& o) const
{
    // Order matters: (1, 0, 0) cross (0, 1, 0) is (0, 0, 1), and swapping the two negates it.
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
}

Vector3 Vector3::Add(const Vector3& o) const
{
    return {x + o.x, y + o.y, z + o.z};
}

Vector3 Vector3::Subtract(const Vector3& o) const
{
    return {x - o.x, y - o.y, z - o.z};
}

Vector3 Vector3::Scale(float s) const
{
    return {s * x, s * y, s * z};
}

bool Vector3::Normalize()
{
    float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f)
        return false;
    x /= length;
    y /= length;
    z /= length;
    return true;
}

Vector3 Vector3::NormalizedCopy() const
{
    Vector3 copy = *this;
    copy.Normalize();
    return copy;
}

Vector3 Vector3::Transform(const Matrix4& m) const
{
    // Rows lie one after another; elements 3, 7 and 11, the translation, are left out.
    return {m[0] * x + m[1] * y + m[2] * z, m[4] * x + m[5] * y + m[6] * z, m[8] * x + m[9] * y + m[10] * z};
}
