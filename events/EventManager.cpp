#include "events/EventManager.h"

#include <cstring>
#include <new>

#include "events/EventCreate.h"
#include "events/EventFinish.h"
#include "events/EventTitle.h"

EventManager::EventManager() : app(nullptr), current(nullptr) {}

EventManager::~EventManager()
{
    while (size() > 0)
        erase(0);
}

void EventManager::erase(int index)
{
    delete static_cast<Event*>((*this)[index]);
    RemoveSlot(index);
}

template <typename E>
bool EventManager::Add()
{
    E* event = new (std::nothrow) E(app);
    if (!event)
        return false;
    if (!event->Init()) {
        delete event;
        return false;
    }
    push_back(event);
    return true;
}

// The program starts once; a later start (another App in the same process)
// begins from an empty list rather than keep events of an App that is gone.
bool EventManager::Init(EventHost* owner)
{
    clear();
    current = nullptr;
    app = owner;
    if (!Add<EventTitle>())
        return false;
    current = static_cast<Event*>((*this)[size() - 1]);
    return Add<EventCreate>() && Add<EventFinish>();
}

void EventManager::RunFrame()
{
    if (!current)
        return;
    if (Event* next = current->Update(*this))
        current = next;
}

Event* FindEvent(EventManager& manager, const char* name)
{
    for (int i = 0; i < manager.size(); ++i) {
        Event* event = static_cast<Event*>(manager[i]);
        if (std::strcmp(event->name, name) == 0)
            return event;
    }
    return nullptr;
}

EventManager& TheEventManager()
{
    static EventManager manager;
    return manager;
}
