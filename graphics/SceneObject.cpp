/*
 * Moves and turns an object in its own axes by first carrying the offset or axis through the
 * matrix of its orientation.
 */
#include "graphics/SceneObject.h"

#include "graphics/Angles.h"

SceneObject::SceneObject() : name{}, position(), orientation(), previousOrientation() {}

SceneObject::~SceneObject() = default;

void SceneObject::MoveLocal(Vector3 offset)
{
    Matrix4 rotation;
    orientation.ToMatrix(rotation);
    const Vector3 d = offset.Transform(rotation);
    position = Vector3(position.x + d.x, position.y + d.y, position.z + d.z);
}

void SceneObject::Turn(bool aboutLocalX, float degrees)
{
    previousOrientation = orientation;
    Matrix4 rotation;
    orientation.ToMatrix(rotation);
    const Vector3 axis = (aboutLocalX ? Vector3(1, 0, 0) : Vector3(0, 1, 0)).Transform(rotation);
    Quaternion turn;
    turn.FromAxisAngle(axis, degrees * kRadiansPerDegree);
    // The axis is already rotated out of the object's axes, so the turn must follow the old
    // orientation.
    orientation.Multiply(orientation, turn);
}
