#include "events/EventClosed.h"

#include "events/EventHost.h"
#include "events/FadeQuad.h"
#include "events/FrameSteps.h"
#include "events/World.h"
#include "platform/log.h"

namespace {

constexpr D3DCOLOR kBlack = 0x00000000u;

class BlackOverlay : public Overlay {
public:
    BlackOverlay(World& world, int alpha) : world(world), alpha(alpha) {}
    void Draw(IDirect3DDevice9* device) const override { world.fadeQuad->DrawTinted(device, alpha, kBlack); }

private:
    World& world;
    int alpha;
};

} // namespace

EventClosed::EventClosed(EventHost* app) : Event(app, "EventClosed"), frameCount(kFadeFrames) {}

EventClosed::~EventClosed() = default;

bool EventClosed::Init()
{
    return true;
}

void EventClosed::Begin(bool fade)
{
    frameCount = fade ? 0 : kFadeFrames - 1;
}

int EventClosed::Opacity(int n)
{
    return (n + 1) * 255 / kFadeFrames;
}

// Nothing moves while the picture fades: the tree waits for nobody, and a
// step of it could start listening to the last block heard. Another window
// in front holds nothing up: the screen goes dark whatever has the focus.
Event* EventClosed::Update(EventManager&)
{
    if (!app->Running())
        return this;
    if (EscapeHeld()) {
        platform::log::Info("Escape while closed: closing");
        CloseWindow();
        return this;
    }
    if (Dark())
        return this;
    const BlackOverlay overlay(app->Scene(), Opacity(frameCount));
    RenderFrame(*this, &overlay);
    ++frameCount;
    return this;
}
