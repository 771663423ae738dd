/*
 * Checks D3DX matrix and vector functions against results worked out from their formulas, treating
 * a point as a row vector multiplied by the matrix.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx9.h"

namespace {

constexpr float kTolerance = 1e-5f;

} // namespace

TEST(D3DXMathTest, LookAtMapsTheEyeToTheOriginAndTheTargetOntoPositiveZ)
{
    const D3DXVECTOR3 eye(0, 20, -60), at(0, 15, 0), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // Gives one component of the transformed point with w taken as 1, so row 3 adds the
    // translation.
    auto apply = [&](const D3DXVECTOR3& p, int column) {
        return p.x * view.m[0][column] + p.y * view.m[1][column] + p.z * view.m[2][column] + view.m[3][column];
    };
    for (int column = 0; column < 3; ++column)
        EXPECT_NEAR(apply(eye, column), 0.0f, 1e-4f);
    EXPECT_NEAR(apply(at, 0), 0.0f, 1e-4f);
    EXPECT_NEAR(apply(at, 1), 0.0f, 1e-4f);
    // The target lies (0, -5, 60) from the eye, so its view depth is that length, about 60.2.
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
    EXPECT_EQ(projection._34, 1.0f);
    EXPECT_EQ(projection._44, 0.0f);
    for (float z : {1.0f, 1000.0f}) {
        // With _34 at 1 and _44 at 0 the clip w equals z, hence the division by z.
        const float clipZ = z * projection._33 + projection._43;
        EXPECT_NEAR(clipZ / z, z == 1.0f ? 0.0f : 1.0f, 1e-5f);
    }
}

TEST(D3DXMathTest, NormalizeGivesUnitLengthAndZeroForZero)
{
    const D3DXVECTOR3 down(0, -8, 0), zero(0, 0, 0);
    // Starts at 9 so that a component left unwritten shows.
    D3DXVECTOR3 out(9, 9, 9);
    D3DXVec3Normalize(&out, &down);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, -1.0f);
    EXPECT_EQ(out.z, 0.0f);
    D3DXVec3Normalize(&out, &zero);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
}
