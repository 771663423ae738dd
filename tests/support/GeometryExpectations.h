// Expectations on the system's vectors and quaternions, within a tolerance
// of float rounding, and vectors to try them on.
#pragma once

#include <gtest/gtest.h>

#include "graphics/Quaternion.h"
#include "graphics/Vector3.h"

namespace testsupport {

constexpr float kTolerance = 1e-5f;

inline void ExpectQuaternionNear(const Quaternion& q, float x, float y, float z, float w)
{
    EXPECT_NEAR(q.x, x, kTolerance);
    EXPECT_NEAR(q.y, y, kTolerance);
    EXPECT_NEAR(q.z, z, kTolerance);
    EXPECT_NEAR(q.w, w, kTolerance);
}

inline void ExpectOnlyPosition(const Vector3& v, float x, float y, float z)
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

// A position with every other field of the record set too, to show what an
// operation keeps.
inline Vector3 Record(float x, float y, float z)
{
    Vector3 v(x, y, z);
    v.nx = 1, v.ny = 2, v.nz = 3, v.u = 4, v.v = 5;
    return v;
}

} // namespace testsupport
