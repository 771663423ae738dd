// The camera helpers: left-handed, row vectors, translation in the fourth row.
#include <cmath>

#include "platform/d3dx9.h"
#include "platform/maths/Elementary.h"

namespace {

D3DXVECTOR3 Subtract(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// With row vectors, the dot of an axis and the eye gives the eye's distance along that axis.
float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

} // namespace

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    // A zero vector has no direction, so it answers zero instead of dividing by zero. For example,
    // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (length == 0.0f)
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    else
        *out = D3DXVECTOR3(v->x / length, v->y / length, v->z / length);
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up)
{
    // The view's axes in world terms: z toward the target, x to the right, y up.
    const D3DXVECTOR3 zAxis = Normalized(Subtract(*at, *eye));
    const D3DXVECTOR3 xAxis = Normalized(Cross(*up, zAxis));
    // Needs no normalizing when zAxis and xAxis are perpendicular unit vectors.
    const D3DXVECTOR3 yAxis = Cross(zAxis, xAxis);
    D3DXMATRIX& m = *out;
    m._11 = xAxis.x, m._12 = yAxis.x, m._13 = zAxis.x, m._14 = 0.0f;
    m._21 = xAxis.y, m._22 = yAxis.y, m._23 = zAxis.y, m._24 = 0.0f;
    m._31 = xAxis.z, m._32 = yAxis.z, m._33 = zAxis.z, m._34 = 0.0f;
    // Moves the eye to the origin: from (0, 0, -5) looking at the origin, zAxis is (0, 0, 1) and
    // _43 is 5, so the target lands at depth 5.
    m._41 = -Dot(xAxis, *eye), m._42 = -Dot(yAxis, *eye), m._43 = -Dot(zAxis, *eye), m._44 = 1.0f;
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar)
{
    const float yScale = 1.0f / platform::maths::Tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    // Maps zNear to 0 and zFar to 1 after the divide by w, which _34 sets to the view depth; the
    // two must differ. With 1 and 101, depth is 1.01 and _43 is -1.01.
    const float depth = zFar / (zFar - zNear);
    *out = {};
    out->_11 = xScale;
    out->_22 = yScale;
    out->_33 = depth;
    out->_34 = 1.0f;
    out->_43 = -zNear * depth;
    return out;
}
