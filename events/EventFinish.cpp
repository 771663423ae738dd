/*
 * Draws a white veil and the credit ever more opaque over a scene that keeps moving, then closes
 * the window. The frame counter sets the opacity and advances only in live frames, so the fade
 * waits while the program is not in front.
 */
#include "events/EventFinish.h"

#include "events/EventHost.h"
#include "events/FadeQuad.h"
#include "events/FrameSteps.h"
#include "events/World.h"
#include "visuals/CreditSprite.h"

namespace {

constexpr int kLastFinishFrame = 96;
// 1/96 as a single-precision constant: the ramp's exact steps depend on it.
constexpr float kFinishStep = 0.010416667f;

class FinishOverlay : public Overlay {
public:
    FinishOverlay(World& world, int alpha) : world(world), alpha(alpha) {}
    void Draw(IDirect3DDevice9* device) const override
    {
        const Matrix4 identity = IdentityMatrix();
        // The veil goes first; drawn after the credit, it would whiten it.
        world.fadeQuad->Draw(device, identity, alpha);
        world.creditSprite->Draw(device, alpha);
    }

private:
    World& world;
    int alpha;
};

} // namespace

EventFinish::EventFinish(EventHost* app) : Event(app, "EventFinish"), frameCount(0) {}

EventFinish::~EventFinish() = default;

bool EventFinish::Init()
{
    return true;
}

int EventFinish::Opacity(int n)
{
    // At n = 48 half remains, 127.5, and the result is cut to 127.
    const float remaining = (1.0f - static_cast<float>(n) * kFinishStep) * 255.0f;
    return static_cast<int>(255.0f - remaining);
}

// Escape is not watched here: the finish always runs to its end.
Event* EventFinish::Update(EventManager&)
{
    if (!Live())
        return this;
    SceneUpdate(*this);
    const FinishOverlay overlay(app->Scene(), Opacity(frameCount));
    RenderFrame(*this, &overlay);
    ++frameCount;
    // Counts 0 to 96 are drawn, 97 frames in all, so the last step of the fade is drawn before the
    // window closes.
    if (frameCount > kLastFinishFrame)
        CloseWindow();
    return this;
}
