/*
 * Draws a white veil and the title over the unmoving scene, holds them opaque, fades them out and
 * hands over to EventCreate. The frame counter drives the opacity and advances only in live
 * frames, so the title waits while the program is not in front.
 */
#include "events/EventTitle.h"

#include <algorithm>

#include "events/EventHost.h"
#include "events/EventManager.h"
#include "events/FadeQuad.h"
#include "events/FrameSteps.h"
#include "events/World.h"
#include "platform/log.h"
#include "visuals/TitleSprite.h"

namespace {

constexpr int kLastTitleFrame = 48;

class TitleOverlay : public Overlay {
public:
    TitleOverlay(World& world, int alpha) : world(world), alpha(alpha) {}
    void Draw(IDirect3DDevice9* device) const override
    {
        const Matrix4 identity = IdentityMatrix();
        world.fadeQuad->Draw(device, identity, alpha);
        world.titleSprite->Draw(device, alpha, 1.0f);
    }

private:
    World& world;
    int alpha;
};

} // namespace

EventTitle::EventTitle(EventHost* app) : Event(app, "EventTitle"), frameCount(0) {}

EventTitle::~EventTitle() = default;

bool EventTitle::Init()
{
    return true;
}

int EventTitle::Opacity(int n)
{
    // Below n = 32 the ramp passes 255 and is capped: n = 0 gives 765. At n = 40 it is 127.5, cut
    // to 127.
    const float ramp = (1.0f - static_cast<float>(n - 32) * 0.0625f) * 255.0f;
    return static_cast<int>(std::min(255.0f, ramp));
}

// The title step moves nothing: the scene is drawn as it stands.
Event* EventTitle::Update(EventManager& manager)
{
    if (!Live())
        return this;
    const TitleOverlay overlay(app->Scene(), Opacity(frameCount));
    RenderFrame(*this, &overlay);
    ++frameCount;
    // The frame drawn with count 48 raises the counter to 49 and hands over without checking
    // Escape; EventCreate reads the key in its own frames.
    if (frameCount <= kLastTitleFrame) {
        if (EscapeHeld()) {
            platform::log::Info("Escape during the title: closing");
            CloseWindow();
        }
        return this;
    }
    return FindEvent(manager, "EventCreate");
}
