/*
 * Moves and draws the scene in each live frame until Escape hands over to EventFinish, which is
 * looked up by name in the manager.
 */
#include "events/EventCreate.h"

#include "events/EventManager.h"
#include "events/FrameSteps.h"
#include "platform/log.h"

EventCreate::EventCreate(EventHost* app) : Event(app, "EventCreate") {}

EventCreate::~EventCreate() = default;

bool EventCreate::Init()
{
    return true;
}

Event* EventCreate::Update(EventManager& manager)
{
    if (!Live())
        return this;
    SceneUpdate(*this);
    RenderFrame(*this, nullptr);
    if (EscapeHeld()) {
        platform::log::Info("Escape: the finish begins");
        // This frame is already drawn; the finish runs from the next one.
        return FindEvent(manager, "EventFinish");
    }
    return this;
}
