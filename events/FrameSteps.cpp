/*
 * Runs the parts of a frame that the events share. An event that moves the scene calls SceneUpdate
 * first, then RenderFrame, which clears, draws the scene through DrawScene, adds the overlay and
 * presents. Everything is reached through the event's App, so its device, world and floating
 * images must exist by then.
 */
#include "events/FrameSteps.h"

#include "app/App.h"
#include "events/Event.h"
#include "events/World.h"
#include "network/PeerLink.h"
#include "tree/Tree.h"
#include "visuals/Ground.h"
#include "visuals/FloatingImageField.h"
#include "visuals/LightParticles.h"

Matrix4 IdentityMatrix()
{
    Matrix4 identity;
    identity.SetIdentity();
    return identity;
}

void SceneUpdate(Event& event)
{
    IDirect3DDevice9* device = event.app->renderDevice.device;
    World& world = *event.app->world;
    world.lightParticles->Update(device, IdentityMatrix());
    world.tree->Render(device, IdentityMatrix());
    event.app->floatingImages->Update();
    if (event.app->peerLink && event.app->peerLink->imageReady)
        event.app->floatingImages->Spawn(device, event.app->peerLink->image.get());
}

void RenderFrame(Event& event, const Overlay* overlay)
{
    App& app = *event.app;
    IDirect3DDevice9* device = app.renderDevice.device;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    if (SUCCEEDED(device->BeginScene())) {
        DrawScene(event, device);
        if (overlay)
            overlay->Draw(device);
        device->EndScene();
    }
    // Presents even when BeginScene failed, so PresentAndRecover runs in each rendered frame.
    app.renderDevice.PresentAndRecover(app.hwnd);
}

void DrawScene(Event& event, IDirect3DDevice9* device)
{
    World& world = *event.app->world;
    // Floating images go first, so the ground, tree and lights can be drawn over them.
    event.app->floatingImages->Draw(device);
    world.ground->Draw(device, IdentityMatrix());
    world.tree->DrawFrame(device, IdentityMatrix());
    world.lightParticles->Draw(device, IdentityMatrix());
}
