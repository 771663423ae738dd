/*
 * Advances and draws one frame of the scene, reaching the device and the scene parts through the
 * event's app. SceneUpdate moves the parts on and may add a received picture; RenderFrame puts
 * DrawScene and the overlay between one BeginScene and EndScene, then presents. Nothing is kept
 * here between calls.
 */
#include "events/FrameSteps.h"

#include "events/Event.h"
#include "events/EventHost.h"
#include "events/World.h"
#include "graphics/RenderDevice.h"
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
    IDirect3DDevice9* device = event.app->Device().device;
    World& world = event.app->Scene();
    world.lightParticles->Update(device, IdentityMatrix());
    world.tree->Render(device, IdentityMatrix());
    event.app->Pictures().Update();
    // Spawning comes after Update, so a new picture gets its first Update in the next call.
    if (PeerLink* link = event.app->Link(); link && link->imageReady)
        event.app->Pictures().Spawn(device, link->image.get());
}

void RenderFrame(Event& event, const Overlay* overlay)
{
    EventHost& app = *event.app;
    IDirect3DDevice9* device = app.Device().device;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    if (SUCCEEDED(device->BeginScene())) {
        DrawScene(event, device);
        if (overlay)
            overlay->Draw(device);
        device->EndScene();
    }
    // Reached even when BeginScene fails: drawing and EndScene are then skipped, but presenting is
    // still attempted.
    app.Device().PresentAndRecover(app.MainWindow());
}

void DrawScene(Event& event, IDirect3DDevice9* device)
{
    World& world = event.app->Scene();
    event.app->Pictures().Draw(device);
    world.ground->Draw(device, IdentityMatrix());
    world.tree->DrawFrame(device, IdentityMatrix());
    world.lightParticles->Draw(device, IdentityMatrix());
}
