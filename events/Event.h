// One step of the program's fixed sequence (title, interaction, finish):
// each frame it does its work and names the event that runs the next frame.
#pragma once

class EventHost;
class EventManager;

class Event {
public:
    Event(EventHost* app, const char* name);
    virtual ~Event();
    virtual bool Init() = 0;
    // The interaction frame with no switch; every event overrides it.
    virtual Event* Update(EventManager& manager);

    EventHost* app;
    char name[64];

protected:
    // Frames do their work only while the program runs and is in front.
    bool Live() const;
    bool EscapeHeld() const;
    void CloseWindow() const;
};
