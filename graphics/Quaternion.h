// A rotation as x, y, z (vector part) and w (scalar). Every operation assumes
// unit length and none restores it.
#pragma once

struct Matrix4;
struct Vector3;

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    void SetIdentity();
    // The rotation by `radians` about `axis`, which callers pass as a unit vector.
    Quaternion& FromAxisAngle(const Vector3& axis, float radians);
    // this = b a: the rotation a followed by the rotation b; this may be a or b.
    Quaternion& Multiply(const Quaternion& a, const Quaternion& b);
    // The column-vector rotation matrix (the transpose of the device's).
    Matrix4& ToMatrix(Matrix4& out) const;
};
