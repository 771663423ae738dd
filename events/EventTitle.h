// The title over a white veil, both fading away to reveal the still scene.
#pragma once

#include "events/Event.h"

class EventTitle : public Event {
public:
    explicit EventTitle(EventHost* app);
    ~EventTitle() override;
    bool Init() override;
    Event* Update(EventManager& manager) override;

    // Opacity of veil and title in the frame with count n: full up to 32,
    // then down by a sixteenth per frame to 0 at 48.
    static int Opacity(int n);

    int frameCount;
};
