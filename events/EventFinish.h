// The finish: a white veil and the credit fade in over the still-moving
// scene, then the window closes.
#pragma once

#include "events/Event.h"

class EventFinish : public Event {
public:
    explicit EventFinish(EventHost* app);
    ~EventFinish() override;
    bool Init() override;
    Event* Update(EventManager& manager) override;

    // Opacity of veil and credit in the frame with count n: 0 at 0 up to 255 at 96.
    static int Opacity(int n);

    int frameCount;
};
