#include "app/VenueHours.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "app/App.h"
#include "events/EventClosed.h"
#include "events/EventManager.h"
#include "events/EventTitle.h"
#include "events/World.h"
#include "tree/Tree.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/user.h"

namespace {

constexpr std::time_t kDay = 24 * 3600;
constexpr LPARAM kMonitorOn = -1;
constexpr LPARAM kMonitorOff = 2;

// The clock the log is stamped with: on the simulated clock of a preview,
// the wall time the run started at plus the simulated time, so that a
// preview meets the hours as a venue would.
std::time_t WallNow()
{
    return static_cast<std::time_t>(platform::log::NowMs() / 1000);
}

} // namespace

// The day's name as the hours are written, whatever the locale.
std::string HoursTimeText(std::time_t when, bool withDay)
{
    std::tm local{};
    localtime_r(&when, &local);
    char text[16];
    if (withDay)
        std::snprintf(text, sizeof text, "%s %02d:%02d", WeekdayName(local.tm_wday), local.tm_hour, local.tm_min);
    else
        std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    return text;
}

VenueHours::VenueHours() : app(nullptr), watch(hours), open(true), screenAsleep(false) {}

// The event manager outlives the App: it must not keep the closed step as
// its current event.
VenueHours::~VenueHours()
{
    if (closed && TheEventManager().current == closed.get())
        TheEventManager().current = nullptr;
}

bool VenueHours::Init(App* owner, const std::string& spec, std::string* error)
{
    app = owner;
    open = true;
    screenAsleep = false;
    watch.Reset();
    hours = OpeningHours();
    if (spec.empty())
        return true;
    if (!hours.Parse(spec, error))
        return false;
    closed.reset(new (std::nothrow) EventClosed(app));
    if (!closed || !closed->Init()) {
        *error = "out of memory";
        return false;
    }
    watch.Look(WallNow());
    if (watch.Current().open)
        platform::log::Info("%s", StateText().c_str());
    else
        Close(false);
    return true;
}

bool VenueHours::Resting() const
{
    return !open && closed->Dark();
}

// The title and a visitor's cycle run to their end; the finish ends the
// program anyway.
bool VenueHours::CycleOver() const
{
    const Event* current = TheEventManager().current;
    return current && current == FindEvent(TheEventManager(), "EventCreate") && app->world && app->world->tree &&
           app->world->tree->state == Waiting;
}

void VenueHours::BeforeFrame()
{
    if (hours.Always())
        return;
    watch.Look(WallNow());
    const bool wanted = watch.Current().open;
    if (open && !wanted && CycleOver()) {
        Close(true);
    } else if (!open && wanted) {
        Reopen();
    }
    if (Resting() && !screenAsleep)
        SetScreenPower(false);
}

// The last block heard goes too: the tree must find silence when it opens.
void VenueHours::Close(bool fade)
{
    app->waveCapture.Close();
    if (app->world)
        std::fill(std::begin(app->world->samples), std::end(app->world->samples), 0);
    app->musicPlayer.StopAll();
    platform::SetResting(true);
    closed->Begin(fade);
    TheEventManager().current = closed.get();
    open = false;
    platform::log::Info("%s", StateText().c_str());
}

void VenueHours::Reopen()
{
    if (screenAsleep)
        SetScreenPower(true);
    open = true;
    platform::log::Info("%s", StateText().c_str());
    platform::SetResting(false);
    app->waveCapture.Open(app->hwnd);
    if (auto* title = static_cast<EventTitle*>(FindEvent(TheEventManager(), "EventTitle"))) {
        title->frameCount = 0;
        TheEventManager().current = title;
    }
}

void VenueHours::SetScreenPower(bool on)
{
    SendMessageA(app->hwnd, WM_SYSCOMMAND, SC_MONITORPOWER, on ? kMonitorOn : kMonitorOff);
    screenAsleep = !on;
}

std::string VenueHours::StateText() const
{
    const OpeningHours::Status& status = watch.Current();
    if (hours.Always() || status.until == OpeningHours::kNever)
        return open ? "open" : "closed";
    if (!open)
        return "closed (opens " + HoursTimeText(status.until, true) + ")";
    return "open (closes " + HoursTimeText(status.until, status.until - WallNow() >= kDay) + ")";
}

long long VenueHours::OpensAtMs() const
{
    return open ? 0 : static_cast<long long>(watch.Current().until) * 1000;
}

// A closing that waits for a visitor's cycle has no time of its own.
long long VenueHours::ClosesAtMs() const
{
    const OpeningHours::Status& status = watch.Current();
    if (!open || hours.Always() || !status.open || status.until == OpeningHours::kNever)
        return 0;
    return static_cast<long long>(status.until) * 1000;
}

std::string VenueHours::StatusText() const
{
    if (open || hours.Always())
        return "open";
    return "closed until " + HoursTimeText(watch.Current().until, true);
}
