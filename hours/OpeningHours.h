// Opening hours in the machine's local time, such as
//   mon-fri 10:00-18:00, sat,sun 11:00-17:00
// Days (mon..sun, ranges such as mon-fri and lists such as sat,sun) apply to
// the time ranges that follow them until the next days; ranges before any
// days are every day's. A range that passes midnight (20:00-02:00) belongs
// to the day it starts on; 24:00 ends a day.
//
// Whether the piece is open is a question about an instant, not about what
// the wall clock shows: each range is laid on the calendar as a span of real
// time, so the change to or from summer time never opens or closes the piece
// a second time. A time the clock skips in spring stands for the moment of
// the skip; a time it shows twice in autumn means its first showing.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// "sun" .. "sat" for 0 .. 6, the weekdays as the C library counts them and
// as the hours write them.
const char* WeekdayName(int weekday);

class OpeningHours {
public:
    // The answer for an instant: open or not, and until when (seconds since
    // the epoch; kNever when nothing changes within a week).
    struct Status {
        bool open = true;
        std::time_t until = kNever;
    };
    static constexpr std::time_t kNever = INT64_MAX;

    // Reads `spec`; on a mistake returns false, leaves the hours as they were
    // and sets `error` to a line naming the part that is wrong.
    bool Parse(const std::string& spec, std::string* error);

    // No hours at all: open all the time.
    bool Always() const { return ranges.empty(); }

    // In the process's local time zone (TZ).
    Status At(std::time_t now) const;

private:
    struct Range {
        int weekday;     // 0 Sunday .. 6 Saturday, as the C library counts
        int startMinute; // from the day's midnight
        int endMinute;   // after startMinute; beyond 1440 when the range passes midnight
    };
    // Calls `visit(start, end)` for every span of the ranges that can matter
    // at `now`: from the day before it to eight days after.
    template <typename Visit>
    void ForEachSpan(std::time_t now, Visit visit) const;

    std::vector<Range> ranges;
};

// Follows the hours along a clock that may jump: the answer is worked out
// again when the instant it held until has come, and when the clock went
// back behind the instant it was worked out for, so that a jump either way,
// or a machine that slept through an opening, ends in the right state at
// the next look.
class OpeningWatch {
public:
    explicit OpeningWatch(const OpeningHours& hours) : hours(hours) {}

    // True when the state changed since the last look (or on the first).
    bool Look(std::time_t now);
    // The next look is a first one again.
    void Reset() { looked = false; }
    const OpeningHours::Status& Current() const { return status; }

private:
    const OpeningHours& hours;
    OpeningHours::Status status;
    std::time_t lookedAt = 0;
    bool looked = false;
};
