// The base of every 3D object of the scene: a position and an orientation.
#pragma once

#include "graphics/Matrix4.h"
#include "graphics/Quaternion.h"
#include "graphics/Vector3.h"

class IDirect3DDevice9;

class SceneObject {
public:
    SceneObject();
    virtual ~SceneObject();

    // The object's per-frame operation under `parent` (a device transform).
    virtual void Render(IDirect3DDevice9* device, const Matrix4& parent) = 0;
    // Moves by `offset` given in the object's own axes.
    virtual void MoveLocal(Vector3 offset);
    // Turns about the object's own X axis (true) or Y axis (false).
    virtual void Turn(bool aboutLocalX, float degrees);

    char name[64];
    Vector3 position;
    Quaternion orientation;
    Quaternion previousOrientation;
};
