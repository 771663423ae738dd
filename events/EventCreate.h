// The installation itself: the voice grows the tree, pictures float by,
// until Escape starts the finish.
#pragma once

#include "events/Event.h"

class EventCreate : public Event {
public:
    explicit EventCreate(EventHost* app);
    ~EventCreate() override;
    bool Init() override;
    Event* Update(EventManager& manager) override;
};
