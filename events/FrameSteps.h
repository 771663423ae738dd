// The steps every event's frame is made of: the scene's per-frame update,
// and the render pass that draws the scene and then the event's overlay.
#pragma once

#include "graphics/Matrix4.h"

class Event;
class IDirect3DDevice9;

// What an event draws over the scene (the veil with the title or credit).
class Overlay {
public:
    virtual void Draw(IDirect3DDevice9* device) const = 0;

protected:
    ~Overlay() = default;
};

// A fresh identity, for each transform handed to a scene part.
Matrix4 IdentityMatrix();

void SceneUpdate(Event& event);
// Clear, the scene and the overlay (null: none) inside one scene, then present.
void RenderFrame(Event& event, const Overlay* overlay);
void DrawScene(Event& event, IDirect3DDevice9* device);
