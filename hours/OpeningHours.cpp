#include "hours/OpeningHours.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

constexpr int kMinutesPerDay = 24 * 60;
constexpr std::time_t kWeek = 7 * 24 * 3600;
constexpr const char* kDayNames[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

// The weekday a name stands for; -1 for none.
int WeekdayNamed(const std::string& name)
{
    for (int day = 0; day < 7; ++day)
        if (name == kDayNames[day])
            return day;
    return -1;
}

// "9:30" or "18:00" as minutes from midnight; 24:00 only where a range ends.
bool ParseClock(const std::string& text, bool isEnd, int* minute)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() != colon + 3)
        return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c == ':' || std::isdigit(static_cast<unsigned char>(c)); }))
        return false;
    const int hours = std::stoi(text.substr(0, colon));
    const int minutes = std::stoi(text.substr(colon + 1));
    if (minutes > 59 || hours > 24 || (hours == 24 && (minutes != 0 || !isEnd)))
        return false;
    *minute = hours * 60 + minutes;
    return true;
}

// Sets the bits of the weekdays `token` names ("mon", "mon-fri", "fri-mon").
bool ParseDays(const std::string& token, unsigned* days)
{
    const auto dash = token.find('-');
    const int first = WeekdayNamed(token.substr(0, dash));
    const int last = dash == std::string::npos ? first : WeekdayNamed(token.substr(dash + 1));
    if (first < 0 || last < 0)
        return false;
    for (int day = first;; day = (day + 1) % 7) {
        *days |= 1u << day;
        if (day == last)
            break;
    }
    return true;
}

bool LooksLikeTimes(const std::string& token)
{
    return !token.empty() && std::isdigit(static_cast<unsigned char>(token[0]));
}

// The words of an --hours argument: commas and blanks both separate them.
std::vector<std::string> Words(const std::string& spec)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : spec) {
        if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// The local calendar day `offset` days from the one `now` falls on; noon,
// so that no change of the clock moves it to another day.
std::tm DayFrom(std::time_t now, int offset)
{
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_mday += offset;
    day.tm_hour = 12;
    day.tm_min = 0;
    day.tm_sec = 0;
    day.tm_isdst = -1;
    std::mktime(&day);
    return day;
}

// The local wall clock at `t`, counted as if it were UTC.
std::time_t WallOf(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    return timegm(&local);
}

// The first instant at which the local clock shows `minute` (0 to 1440 and
// beyond: later days) of `day`. A time shown twice gives its first showing;
// a time skipped gives the instant the clock jumped over it.
std::time_t InstantOf(const std::tm& day, int minute)
{
    std::tm wanted = day;
    wanted.tm_mday += minute / kMinutesPerDay;
    wanted.tm_hour = minute % kMinutesPerDay / 60;
    wanted.tm_min = minute % 60;
    wanted.tm_sec = 0;
    std::tm normal = wanted;
    normal.tm_isdst = -1;
    std::mktime(&normal);
    wanted.tm_year = normal.tm_year;
    wanted.tm_mon = normal.tm_mon;
    wanted.tm_mday = normal.tm_mday;
    const std::time_t wall = timegm(&wanted);

    std::time_t candidates[2];
    std::time_t first = OpeningHours::kNever;
    for (int dst = 0; dst < 2; ++dst) {
        std::tm attempt = wanted;
        attempt.tm_isdst = dst;
        candidates[dst] = std::mktime(&attempt);
        if (candidates[dst] != -1 && WallOf(candidates[dst]) == wall)
            first = std::min(first, candidates[dst]);
    }
    if (first != OpeningHours::kNever)
        return first;
    // Skipped: the jump lies between the two readings of the time, once as
    // standard time and once as summer time; the first instant whose clock
    // is past it is the jump.
    std::time_t low = std::min(candidates[0], candidates[1]);
    std::time_t high = std::max(candidates[0], candidates[1]);
    if (low == -1)
        return high;
    while (low < high) {
        const std::time_t middle = low + (high - low) / 2;
        if (WallOf(middle) >= wall)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace

const char* WeekdayName(int weekday)
{
    return kDayNames[weekday % 7];
}

bool OpeningHours::Parse(const std::string& spec, std::string* error)
{
    std::vector<Range> parsed;
    unsigned days = 0;
    bool daysUsed = true; // the days in `days` have had their ranges
    for (const std::string& word : Words(spec)) {
        if (!LooksLikeTimes(word)) {
            if (daysUsed)
                days = 0;
            daysUsed = false;
            if (!ParseDays(word, &days)) {
                *error = "\"" + word + "\" is neither days (mon..sun, mon-fri, sat,sun) nor hours (10:00-18:00)";
                return false;
            }
            continue;
        }
        const auto dash = word.find('-');
        int start = 0;
        int end = 0;
        if (dash == std::string::npos || !ParseClock(word.substr(0, dash), false, &start) ||
            !ParseClock(word.substr(dash + 1), true, &end)) {
            *error = "\"" + word + "\" is not a range of hours such as 10:00-18:00";
            return false;
        }
        if (start == end) {
            *error = "\"" + word + "\" is empty";
            return false;
        }
        if (end < start)
            end += kMinutesPerDay;
        const unsigned applies = days == 0 ? 0x7Fu : days;
        for (int day = 0; day < 7; ++day)
            if (applies & (1u << day))
                parsed.push_back({day, start, end});
        daysUsed = true;
    }
    if (!daysUsed) {
        *error = "days without hours at the end";
        return false;
    }
    if (parsed.empty()) {
        *error = "no hours given";
        return false;
    }
    ranges = std::move(parsed);
    return true;
}

template <typename Visit>
void OpeningHours::ForEachSpan(std::time_t now, Visit visit) const
{
    for (int offset = -1; offset <= 8; ++offset) {
        const std::tm day = DayFrom(now, offset);
        for (const Range& range : ranges)
            if (range.weekday == day.tm_wday)
                visit(InstantOf(day, range.startMinute), InstantOf(day, range.endMinute));
    }
}

OpeningHours::Status OpeningHours::At(std::time_t now) const
{
    Status status;
    if (Always())
        return status;
    status.open = false;
    ForEachSpan(now, [&](std::time_t start, std::time_t end) {
        if (start <= now && now < end)
            status.open = true;
    });
    if (!status.open) {
        ForEachSpan(now, [&](std::time_t start, std::time_t) {
            if (start > now)
                status.until = std::min(status.until, start);
        });
        return status;
    }
    // Open until the end of the spans that overlap or touch the one now is in.
    status.until = now;
    for (bool grew = true; grew && status.until < now + kWeek;) {
        grew = false;
        ForEachSpan(now, [&](std::time_t start, std::time_t end) {
            if (start <= status.until && end > status.until) {
                status.until = end;
                grew = true;
            }
        });
    }
    if (status.until >= now + kWeek)
        status.until = kNever;
    return status;
}

bool OpeningWatch::Look(std::time_t now)
{
    if (looked && now >= lookedAt && now < status.until)
        return false;
    const bool wasOpen = status.open;
    const bool first = !looked;
    status = hours.At(now);
    lookedAt = now;
    looked = true;
    return first || status.open != wasOpen;
}
