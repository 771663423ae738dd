/*
 * Turns opening-hours text into a schedule and checks, at fixed instants, whether it is open and
 * when that next changes. Times enter as UTC text and come back as UTC text, so a failing case
 * prints readable minutes instead of epoch seconds. The tests that depend on local time share a
 * fixture that changes TZ for the whole process and restores it afterwards; the parse tests need
 * no zone. The last test feeds a single watch a sequence of instants whose order matters, because
 * each expected answer depends on the look before it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "hours/OpeningHours.h"

namespace {

// "2026-12-18 16:59" in UTC, to the second.
std::time_t Utc(const char* text)
{
    // sscanf fills five fields only; the zeroed struct supplies the seconds.
    std::tm t{};
    if (std::sscanf(text, "%d-%d-%d %d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min) != 5)
        ADD_FAILURE() << "bad time in the test: " << text;
    // struct tm counts years from 1900 and months from 0, so 2026-12 is stored as 126 and 11.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // timegm reads the fields as UTC; mktime would apply the Berlin zone that the fixture sets.
    return timegm(&t);
}

std::string UtcText(std::time_t t)
{
    // kNever marks the absence of a change and is no date, so it is caught before the calendar
    // conversion.
    if (t == OpeningHours::kNever)
        return "never";
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    // Seconds are not printed, so the tests compare changes to the minute.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
    return text;
}

// The cases are about a named zone with daylight saving: Berlin, where in
// 2026 summer time begins on 29 March at 01:00 UTC (02:00 becomes 03:00)
// and ends on 25 October at 01:00 UTC (03:00 becomes 02:00 again).
class OpeningHoursInBerlin : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        // A TZ that was unset and one that was set but empty mean different things to the C
        // library, hence a flag beside the string.
        hadZone = zone != nullptr;
        // Copied now, because the setenv below may invalidate the pointer getenv returned.
        if (zone)
            savedZone = zone;
        setenv("TZ", "Europe/Berlin", 1);
        // localtime_r is not required to notice a changed TZ by itself; tzset makes the new value
        // take effect.
        tzset();
        std::time_t summer = Utc("2026-07-01 12:00");
        std::tm local{};
        localtime_r(&summer, &local);
        // An unknown zone name quietly behaves like UTC with offset 0. Berlin in July is two hours
        // ahead, 7200 seconds, so another value means the cases below cannot hold.
        if (local.tm_gmtoff != 7200)
            GTEST_SKIP() << "the zone Europe/Berlin is not installed (tzdata, tools/install-deps.sh)";
    }
    // Googletest calls this after a skip in SetUp too, so the zone is also put back on machines
    // without tzdata.
    void TearDown() override
    {
        if (hadZone)
            setenv("TZ", savedZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    OpeningHours Hours(const char* spec)
    {
        OpeningHours hours;
        std::string error;
        // EXPECT rather than ASSERT, since the ASSERT macros return without a value and this
        // method must return the hours.
        EXPECT_TRUE(hours.Parse(spec, &error)) << spec << ": " << error;
        return hours;
    }

private:
    bool hadZone = false;
    std::string savedZone;
};

TEST_F(OpeningHoursInBerlin, StateAndNextChangeAtAnInstant)
{
    // Specs are in local time, now and until in UTC. At 17:00 UTC on Friday 18 December it is
    // 18:00 in Berlin, the excluded end of 10:00-18:00, so the state is closed until Saturday
    // 11:00 local, which is 10:00 UTC. On 25 October 02:30 is shown at 00:30 UTC and again at
    // 01:30 UTC, and the first showing ends the range.
    const struct {
        const char* spec;
        const char* now; // UTC
        bool open;
        const char* until; // UTC, or "never"
        const char* why;
    } cases[] = {
        // Friday 18 December 2026, winter: local is UTC + 1.
        {"mon-fri 10:00-18:00, sat,sun 11:00-17:00", "2026-12-18 16:59", true, "2026-12-18 17:00", "a weekday"},
        {"mon-fri 10:00-18:00, sat,sun 11:00-17:00", "2026-12-18 17:00", false, "2026-12-19 10:00",
         "closing is the range's end; the weekend list opens next"},
        {"mon-fri 10:00-18:00, sat,sun 11:00-17:00", "2026-12-20 16:30", false, "2026-12-21 09:00",
         "after Sunday comes Monday"},
        {"mon-fri 10:00-18:00", "2026-12-19 12:00", false, "2026-12-21 09:00", "a day not listed stays closed"},
        {"10:00-18:00", "2026-12-20 08:00", false, "2026-12-20 09:00", "no days: every day"},
        {"fri-mon 10:00-11:00", "2026-12-21 09:30", true, "2026-12-21 10:00", "a range of days across the week's end"},
        {"fri-mon 10:00-11:00", "2026-12-22 09:30", false, "2026-12-25 09:00", "Tuesday is not in fri-mon"},
        {"fri 20:00-02:00", "2026-12-19 00:30", true, "2026-12-19 01:00", "past midnight, Friday's range goes on"},
        {"fri 20:00-02:00", "2026-12-19 19:30", false, "2026-12-25 19:00", "the range is Friday's, not Saturday's"},
        {"mon 10:00-12:00 14:00-18:00", "2026-12-21 11:30", false, "2026-12-21 13:00", "two ranges a day"},
        {"mon 10:00-12:00, 14:00-18:00", "2026-12-21 13:30", true, "2026-12-21 17:00", "later ranges keep the days"},
        {"10:00-12:00, 12:00-14:00", "2026-12-21 09:30", true, "2026-12-21 13:00", "touching ranges: one opening"},
        {"00:00-24:00", "2026-12-21 09:30", true, "never", "open all day every day never closes"},
        // Summer time begins: the night of Saturday 28 March is an hour short.
        {"sat 22:00-02:30", "2026-03-29 00:45", true, "2026-03-29 01:00",
         "an end the clock skips closes at the skip"},
        {"sun 02:30-04:00", "2026-03-29 00:30", false, "2026-03-29 01:00", "a start the clock skips opens at the skip"},
        {"sun 01:00-04:00", "2026-03-29 00:30", true, "2026-03-29 02:00", "a range across the skip is an hour short"},
        {"10:00-18:00", "2026-03-29 08:30", true, "2026-03-29 16:00", "the day after the change in summer time"},
        // Summer time ends: 02:00 to 03:00 on Sunday 25 October comes twice.
        {"sat 20:00-02:30", "2026-10-25 00:15", true, "2026-10-25 00:30", "an end shown twice: its first showing"},
        {"sat 20:00-02:30", "2026-10-25 01:15", false, "2026-10-31 19:00",
         "the repeated half hour does not open again"},
        {"sun 01:00-03:00", "2026-10-25 01:30", true, "2026-10-25 02:00", "a range across the repeat is an hour long"},
        {"10:00-18:00", "2026-10-25 16:30", true, "2026-10-25 17:00", "the day of the change in winter time"},
    };
    for (const auto& c : cases) {
        const OpeningHours::Status status = Hours(c.spec).At(Utc(c.now));
        EXPECT_EQ(status.open, c.open) << c.spec << " at " << c.now << ": " << c.why;
        EXPECT_EQ(UtcText(status.until), c.until) << c.spec << " at " << c.now << ": " << c.why;
    }
}

TEST(OpeningHoursParse, BadSpecsNameTheWrongPart)
{
    const struct {
        const char* spec;
        // A fragment to find in the error, not the whole message.
        const char* named;
    } cases[] = {
        {"", "no hours"},
        {"mon-fri", "days without hours"},
        {"mon-fri 10:00-18:00, sat", "days without hours"},
        {"monday 10:00-18:00", "\"monday\""},
        {"mon-xyz 10:00-18:00", "\"mon-xyz\""},
        {"mon 25:00-26:00", "\"25:00-26:00\""},
        {"mon 10:60-11:00", "\"10:60-11:00\""},
        {"mon 24:00-02:00", "\"24:00-02:00\""},
        {"mon 10:00", "\"10:00\""},
        {"mon 10-18", "\"10-18\""},
        {"mon 10:00-10:00", "\"10:00-10:00\" is empty"},
        {"mon 1:000-2:00", "\"1:000-2:00\""},
    };
    for (const auto& c : cases) {
        // A new object for each case, so that Always() still being true shows the failed Parse
        // stored nothing.
        OpeningHours hours;
        std::string error;
        EXPECT_FALSE(hours.Parse(c.spec, &error)) << c.spec;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.spec << " gave: " << error;
        EXPECT_TRUE(hours.Always()) << c.spec << ": a bad spec leaves the hours as they were";
    }
}

TEST(OpeningHoursParse, WithoutHoursThePieceIsAlwaysOpen)
{
    // Hours that were never parsed are valid and mean always open, whereas parsing an empty spec
    // is an error.
    const OpeningHours hours;
    EXPECT_TRUE(hours.Always());
    const OpeningHours::Status status = hours.At(Utc("2026-12-18 03:00"));
    EXPECT_TRUE(status.open);
    EXPECT_EQ(status.until, OpeningHours::kNever);
}

// The watch looks at a clock that jumps: forward past a closing (NTP after a
// cold start), back into the opening hours, and far ahead (a machine that
// slept through a whole day). Each look must give the state of its instant.
TEST_F(OpeningHoursInBerlin, TheWatchFollowsClockJumps)
{
    const OpeningHours hours = Hours("mon-fri 10:00-18:00");
    OpeningWatch watch(hours);
    // A look reports a change against the previous look, not against what happened in between.
    // From Thursday 20:00 to Monday 12:00 Friday's opening and closing both pass unseen, yet the
    // result is one change, from closed to open.
    const struct {
        const char* now; // UTC
        bool changed;
        bool open;
        const char* why;
    } looks[] = {
        {"2026-12-18 08:00", true, false, "the first look tells the state"},
        {"2026-12-18 08:59", false, false, "nothing changes before the opening"},
        {"2026-12-18 09:00", true, true, "the opening"},
        {"2026-12-18 12:00", false, true, "open at noon"},
        {"2026-12-18 20:00", true, false, "a jump forward past the closing"},
        {"2026-12-18 11:00", true, true, "a jump back into the hours"},
        {"2026-12-18 10:30", false, true, "a jump back within the hours changes nothing"},
        {"2026-12-17 20:00", true, false, "a jump back to the evening before"},
        {"2026-12-21 12:00", true, true, "asleep from Thursday evening to Monday noon"},
    };
    for (const auto& look : looks) {
        // Look comes first because it moves the watch to the new instant; Current then gives the
        // state it found.
        EXPECT_EQ(watch.Look(Utc(look.now)), look.changed) << look.now << ": " << look.why;
        EXPECT_EQ(watch.Current().open, look.open) << look.now << ": " << look.why;
        // Checks the watch against the schedule asked directly, independent of the table's own
        // open column.
        EXPECT_EQ(watch.Current().open, hours.At(Utc(look.now)).open) << look.now;
    }
}

} // namespace
