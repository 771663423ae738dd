// Owns the three events and runs the current one once per frame.
#pragma once

#include "common/PtrList.h"

class EventHost;
class Event;

class EventManager : public PtrList {
public:
    EventManager();
    ~EventManager() override;
    // Destroys the event before dropping its slot.
    void erase(int index) override;

    bool Init(EventHost* app);
    void RunFrame();

    EventHost* app;
    Event* current;

private:
    template <typename E>
    bool Add();
};

// The event whose name is exactly `name`, in list order; null when none is.
Event* FindEvent(EventManager& manager, const char* name);

// The program-lifetime manager, made on first use and destroyed at exit.
EventManager& TheEventManager();
