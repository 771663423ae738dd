// Where the tree's dissolution must put a dot of light, worked out apart from
// the program in double precision: a ring's centre carried by the node's
// placement, the tree's world matrix, the device's view and projection and the
// viewport of the App's size, then scattered by the next five outputs of the
// platform's stream.
#pragma once

#include <cmath>

#include "platform/d3d9.h"
#include "tests/support/RandomStream.h"

namespace treetest {

struct ExpectedLight {
    bool inFront; // false: the point lies behind the eye (w <= 0)
    double x;
    double y;
    int life;
};

inline void Carry(double point[4], const D3DMATRIX& m)
{
    double out[4] = {};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            out[j] += point[i] * m.m[i][j];
    for (int j = 0; j < 4; ++j)
        point[j] = out[j];
}

inline ExpectedLight LightAround(float x, float y, float z, const D3DMATRIX& placement, const D3DMATRIX& treeWorld,
                                 const D3DMATRIX& view, const D3DMATRIX& projection, int width, int height,
                                 testsupport::RandomStream& stream)
{
    double q[4] = {x, y, z, 1.0};
    for (const D3DMATRIX* m : {&placement, &treeWorld, &view, &projection})
        Carry(q, *m);
    const double halfWidth = width / 2;
    const double halfHeight = height / 2;
    const double sx = q[0] / q[3] * halfWidth + halfWidth;
    const double sy = -q[1] / q[3] * halfHeight + halfHeight;
    const int a1 = stream.Next() % 360;
    const int r1 = stream.Next() % 36 - 18;
    const int a2 = stream.Next() % 360;
    const int r2 = stream.Next() % 36 - 18;
    const int life = stream.Next() % 12 + 12;
    const double degree = 0.017453289;
    return {q[3] > 0.0, sx + r1 * std::sin(a1 * degree), sy + r2 * std::cos(a2 * degree), life};
}

} // namespace treetest
