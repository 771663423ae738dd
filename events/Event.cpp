/*
 * The default frame moves the scene, draws it without an overlay, closes the window on Escape and
 * returns its own event, which therefore stays current.
 */
#include "events/Event.h"

#include <cstring>

#include "events/EventHost.h"
#include "events/FrameSteps.h"
#include "platform/user.h"

Event::Event(EventHost* app, const char* eventName) : app(app), name{}
{
    // The array starts zeroed and at most 63 characters are copied, so the name stays terminated.
    std::strncpy(name, eventName, sizeof(name) - 1);
}

Event::~Event() = default;

Event* Event::Update(EventManager&)
{
    if (!Live())
        return this;
    SceneUpdate(*this);
    RenderFrame(*this, nullptr);
    if (EscapeHeld())
        CloseWindow();
    return this;
}

bool Event::Live() const
{
    return app->Live();
}

bool Event::EscapeHeld() const
{
    return GetAsyncKeyState(VK_ESCAPE) != 0;
}

void Event::CloseWindow() const
{
    SendMessageA(app->MainWindow(), WM_CLOSE, 0, 0);
}
