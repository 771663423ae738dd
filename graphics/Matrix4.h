// Sixteen floats laid out as the device's matrix (row-major, element k at
// row k / 4, column k % 4), so it goes to SetTransform as it is.
#pragma once

#include "platform/d3d9.h"

struct Vector3;

struct Matrix4 : D3DMATRIX {
    float& operator[](int k) { return m[k / 4][k % 4]; }
    float operator[](int k) const { return m[k / 4][k % 4]; }

    void SetIdentity();
    void SetZero();
    Matrix4& CopyFrom(const Matrix4& source);
    // out = this x right; `out` may be either operand.
    Matrix4& Multiply(Matrix4& out, const Matrix4& right) const;
    // The inverse of a matrix whose fourth column is (0, 0, 0, 1). A singular
    // 3 x 3 block is not detected.
    Matrix4& InverseAffine(Matrix4& out) const;
    // The column-vector rotation by `radians` about `axis` (normalised first,
    // unless its length is 0); answers this matrix.
    Matrix4& FromAxisAngle(const Vector3& axis, float radians);
};

static_assert(sizeof(Matrix4) == sizeof(D3DMATRIX), "Matrix4 is passed to the device unchanged");
