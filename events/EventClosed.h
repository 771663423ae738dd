// The piece closed for the night: the scene as it stands fades to black
// over 2 s, and then nothing is drawn at all until it opens again (the
// screen keeps the black picture). Escape still ends the program at once.
#pragma once

#include "events/Event.h"

class EventClosed : public Event {
public:
    static constexpr int kFadeFrames = 40;

    explicit EventClosed(EventHost* app);
    ~EventClosed() override;
    bool Init() override;
    Event* Update(EventManager& manager) override;

    // Starts the fade from the scene (`fade`), or begins black at once.
    void Begin(bool fade);
    // The picture is black and stays so.
    bool Dark() const { return frameCount >= kFadeFrames; }
    // Opacity of the black veil in the frame with count n: up in even steps
    // to fully black in the last frame of the fade.
    static int Opacity(int n);

    int frameCount;
};
