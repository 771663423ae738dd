// The system's vector: x, y, z, then a normal and a texture pair, so that the
// same 32-byte record serves as a position + normal + texture vertex.
#pragma once

struct Matrix4;

struct Vector3 {
    float x, y, z;
    float nx, ny, nz;
    float u, v;

    Vector3();
    Vector3(float x, float y, float z);

    void SetZero();
    float Dot(const Vector3& other) const;
    Vector3 Cross(const Vector3& other) const;
    Vector3 Add(const Vector3& other) const;
    Vector3 Subtract(const Vector3& other) const;
    Vector3 Scale(float s) const;
    // Divides x, y, z by the length; false, and nothing changed, at length 0.
    bool Normalize();
    // The whole record with x, y, z normalised (unchanged at length 0).
    Vector3 NormalizedCopy() const;
    // The 3 x 3 block of `m` times the column vector; translation ignored.
    Vector3 Transform(const Matrix4& m) const;
};

static_assert(sizeof(Vector3) == 32, "Vector3 doubles as a 32-byte vertex");
