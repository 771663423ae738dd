/*
 * Lets the first few lines of each kind through in a one-second window and counts the rest for one
 * summary line. Admit opens a kind's window and closes an expired one itself, while Summarise
 * closes those of kinds that have gone silent; a caller can sleep for MillisecondsToSummary and
 * then call it.
 */
#include "platform/log/LineBursts.h"

#include <algorithm>

#include "platform/log.h"

namespace platform::log {

// Times are compared by unsigned differences, so the millisecond clock's
// wrap changes nothing.

LineBursts::LineBursts(const char* const* kindNames, int kindCount)
    : names(kindNames), kinds(std::clamp(kindCount, 0, kMaxKinds))
{
}

bool LineBursts::Admit(int kind, std::uint32_t now)
{
    // A kind without a slot is not limited at all.
    if (kind < 0 || kind >= kinds)
        return true;
    Burst& burst = bursts[kind];
    // With start 4294967000 and now 704 the difference is 1000, so the window closes across the
    // wrap.
    if (burst.open && now - burst.start >= kWindowMs)
        Close(kind);
    if (!burst.open)
        burst = Burst{true, now, 0, 0};
    if (burst.written < kLinesPerSecond) {
        ++burst.written;
        return true;
    }
    ++burst.held;
    return false;
}

void LineBursts::Close(int kind)
{
    Burst& burst = bursts[kind];
    if (burst.held > 0)
        Info("%d more %s line%s in the last second left out", burst.held, names[kind], burst.held == 1 ? "" : "s");
    burst = Burst{};
}

void LineBursts::Summarise(std::uint32_t now)
{
    for (int kind = 0; kind < kinds; ++kind)
        if (bursts[kind].open && now - bursts[kind].start >= kWindowMs)
            Close(kind);
}

int LineBursts::MillisecondsToSummary(std::uint32_t now) const
{
    int soonest = -1;
    for (int kind = 0; kind < kinds; ++kind) {
        const Burst& burst = bursts[kind];
        if (!burst.open || burst.held == 0)
            continue;
        const std::uint32_t age = now - burst.start;
        // Testing the age first keeps an overdue window from wrapping the subtraction: age 1200
        // gives 0.
        const int left = age >= kWindowMs ? 0 : static_cast<int>(kWindowMs - age);
        if (soonest < 0 || left < soonest)
            soonest = left;
    }
    return soonest;
}

} // namespace platform::log
