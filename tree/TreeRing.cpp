#include "tree/TreeRing.h"

#include <cmath>

#include "platform/maths/Elementary.h"
#include "tree/Geometry.h"

namespace {

// The unit vector from the ring's centre to one of its points.
Vector3 Radial(const Vector3& point, const Vector3& center)
{
    Vector3 radial = point.Subtract(center);
    radial.Normalize();
    return radial;
}

void SetInwardNormal(Vector3& vertex, const Vector3& center)
{
    const Vector3 inward = Radial(center, vertex);
    vertex.nx = inward.x;
    vertex.ny = inward.y;
    vertex.nz = inward.z;
}

// The axis to x from and the angle between the unit vectors `from` and `to`:
// turning by minus the angle about that axis carries `from` onto `to`. When
// they are parallel, or rounding puts the cosine out of range, `fallback`
// and no turn.
void TurnBetween(const Vector3& from, const Vector3& to, const Vector3& fallback, Vector3& axis, float& angle)
{
    const float cosine = from.Dot(to);
    angle = platform::maths::Acos(cosine);
    axis = to.Cross(from);
    axis.Normalize();
    const bool parallel = std::fabs(axis.x) < 0.001f && std::fabs(axis.y) < 0.001f && std::fabs(axis.z) < 0.001f;
    if (parallel || cosine > 1.0f || cosine < -1.0f) {
        axis = fallback;
        angle = 0.0f;
    }
}

} // namespace

TreeRing::TreeRing() : code(0), amplitude(0), prev(nullptr), radius(0.0f)
{
    center.SetZero();
    axis.SetZero();
    direction.SetZero();
    for (Vector3& vertex : vertices)
        vertex.SetZero();
}

TreeRing::~TreeRing() = default;

void TreeRing::ResetBase(const Vector3& baseCenter, float baseRadius)
{
    center = baseCenter;
    radius = baseRadius;
    prev = nullptr;
    direction = Vector3(0.0f, 1.0f, 0.0f);
    axis = Vector3(0.0f, 0.0f, 1.0f);
    const Vector3 up(0.0f, 1.0f, 0.0f);
    for (int k = 0; k < kVertexCount; ++k) {
        const Vector3 spoke = tree::Rotated(Vector3(baseRadius, 0.0f, 0.0f), up, tree::Radians(static_cast<float>(k * 45)));
        vertices[k] = baseCenter.Add(spoke);
    }
    for (Vector3& vertex : vertices)
        SetInwardNormal(vertex, center);
}

bool TreeRing::Attach(const Vector3& newCenter, float ringRadius, TreeRing* predecessor, std::int32_t newCode,
                      std::int32_t newAmplitude)
{
    TreeRing& p = *predecessor;
    code = newCode;
    amplitude = newAmplitude;
    radius = ringRadius;
    center = newCenter;
    prev = predecessor;
    direction = Radial(newCenter, p.center);

    float bend = 0.0f;
    TurnBetween(p.direction, direction, p.axis, axis, bend);
    // Carrying the predecessor's points along the bend keeps vertex k of every
    // ring on the same side of the tube, so the tube never twists.
    for (int k = 0; k < kVertexCount; ++k) {
        const Vector3 spoke = Radial(p.vertices[k], p.center).Scale(ringRadius);
        vertices[k] = newCenter.Add(tree::Rotated(spoke, axis, -bend));
        SetInwardNormal(vertices[k], center);
    }

    // The predecessor now faces along the chord from its own predecessor to
    // the new ring, so the tube bends smoothly through it.
    if (p.prev) {
        const TreeRing& q = *p.prev;
        p.direction = Radial(newCenter, q.center);
        float turn = 0.0f;
        TurnBetween(p.direction, direction, q.axis, p.axis, turn);
        for (Vector3& vertex : p.vertices) {
            const Vector3 spoke = Radial(vertex, p.center).Scale(p.radius);
            vertex = p.center.Add(tree::Rotated(spoke, p.axis, -turn));
            SetInwardNormal(vertex, p.center);
        }
    }
    return true;
}
