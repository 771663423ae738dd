// The opening hours at work. Before every frame the App asks whether the
// piece should close or open. Closing never cuts a visitor short: the title
// and a cycle under way run to their end first. Closed, the microphone is
// shut (nothing is heard or kept), the sound stops, the picture fades to
// black, frames come once a second and draw nothing, and the monitor
// sleeps; the image link stays as it is. Opening wakes the monitor, opens
// the microphone and plays the title as at start-up.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "hours/OpeningHours.h"

class App;
class EventClosed;

class VenueHours {
public:
    // While the piece rests, a frame is due this often.
    static constexpr unsigned kRestingFramePeriodMs = 1000;

    VenueHours();
    ~VenueHours();
    VenueHours(const VenueHours&) = delete;
    VenueHours& operator=(const VenueHours&) = delete;

    // Reads the hours (`spec` empty: open all the time), after the App's
    // events are made; false with `error` naming the wrong part. A start
    // outside the hours starts closed and black.
    bool Init(App* app, const std::string& spec, std::string* error);
    // Closes or opens the piece where the hours say so and it may.
    void BeforeFrame();

    bool Open() const { return open; }
    // Closed and black: nothing changes until the opening.
    bool Resting() const;
    // "open (closes 18:00)", "closed (opens mon 10:00)"; "open" without hours.
    std::string StateText() const;
    // For the status page: "open", "closed until mon 10:00".
    std::string StatusText() const;
    // Milliseconds since the epoch of the next opening while closed, and of
    // the next closing while open; 0 where there is none (no hours, or a
    // closing that waits for the cycle under way).
    long long OpensAtMs() const;
    long long ClosesAtMs() const;

private:
    void Close(bool fade);
    void Reopen();
    bool CycleOver() const;
    void SetScreenPower(bool on);

    App* app;
    OpeningHours hours;
    OpeningWatch watch;
    std::unique_ptr<EventClosed> closed;
    bool open;
    bool screenAsleep;
};

// A time of the hours as the log and the status page show it: "18:00", or
// "mon 10:00" with the day.
std::string HoursTimeText(std::time_t when, bool withDay);
