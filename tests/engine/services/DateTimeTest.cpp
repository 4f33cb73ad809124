/*
 * Checks the engine's date arithmetic on ticks, which are 100-nanosecond steps counted from
 * midnight on 1 January of year 1 in local time. Most tests build their moments with the Ticks
 * helper, so FromParts is the common ground on which splitting, day arithmetic and formatting are
 * compared. The last tests bring in the system: time zones are switched through the TZ variable,
 * and the clock is compared with the C library before it is overridden.
 */
#include "engine/services/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

using namespace Engine;

namespace {

// Invalid parts are reported as a test failure and give 0 instead of dereferencing an empty
// result, so the calling test can carry on.
std::int64_t Ticks(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0)
{
    auto ticks = DateTime::FromParts(year, month, day, hour, minute, second, millisecond);
    EXPECT_TRUE(ticks.HasValue()) << year << "-" << month << "-" << day;
    return ticks.HasValue() ? *ticks : 0;
}

class DateTimeTest : public testing::Test {
protected:
    // The override is static; clearing it here covers a test that stops halfway through as well.
    void TearDown() override { DateTime::SetNowOverride(std::nullopt); }
};

TEST_F(DateTimeTest, TicksCountHundredNanosecondsFromTheYearOne)
{
    EXPECT_EQ(Ticks(1, 1, 1), 0);
    EXPECT_EQ(Ticks(1970, 1, 1), 621'355'968'000'000'000);
    EXPECT_EQ(Ticks(2000, 1, 1), 630'822'816'000'000'000);
    // One millisecond is 10'000 ticks, so 999 ms plus 9'999 ticks is the last tick of the last
    // second, 9'999'999 into it.
    EXPECT_EQ(Ticks(9999, 12, 31, 23, 59, 59, 999) + 9'999, DateTime::MAX_TICKS);
    EXPECT_EQ(Ticks(2024, 3, 7, 9, 5, 3) - Ticks(2024, 3, 7), (9 * 3600 + 5 * 60 + 3) * DateTime::TICKS_PER_SECOND);
}

TEST_F(DateTimeTest, PartsRoundTripAcrossLeapDaysAndYearEnds)
{
    // The dates sit on both sides of the century rule: 1900 has no 29 February, while 2000 has one
    // because it is divisible by 400.
    std::vector<DateTimeParts> moments {
        { 1, 1, 1, 0, 0, 0, 0 },
        { 1900, 2, 28, 12, 0, 0, 0 },
        { 1900, 3, 1, 0, 0, 0, 0 },
        { 2000, 2, 29, 23, 59, 59, 999 },
        { 2023, 12, 31, 23, 59, 59, 0 },
        { 2024, 1, 1, 0, 0, 0, 1 },
        { 2024, 2, 29, 6, 30, 15, 250 },
        { 9999, 12, 31, 23, 59, 59, 999 },
    };
    for (auto moment : moments) {
        auto ticks = Ticks(moment.year, moment.month, moment.day, moment.hour, moment.minute, moment.second, moment.millisecond);
        auto parts = DateTime::ToParts(ticks);
        EXPECT_EQ(std::vector<int>({ parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second, parts.millisecond }),
            std::vector<int>({ moment.year, moment.month, moment.day, moment.hour, moment.minute, moment.second, moment.millisecond }));
    }
    // Consecutive days stay consecutive over a whole leap cycle of centuries.
    for (std::int64_t day = Ticks(1899, 12, 1) / DateTime::TICKS_PER_DAY; day < Ticks(2101, 1, 1) / DateTime::TICKS_PER_DAY; ++day) {
        auto parts = DateTime::ToParts(day * DateTime::TICKS_PER_DAY);
        // Stops at the first wrong day, as one slip in the calendar would otherwise fail for tens
        // of thousands of days in a row.
        ASSERT_EQ(Ticks(parts.year, parts.month, parts.day) / DateTime::TICKS_PER_DAY, day);
    }
}

TEST_F(DateTimeTest, FromPartsRejectsFieldsOutOfRange)
{
    struct Case {
        int year, month, day, hour, minute, second;
    };
    // Each entry breaks one field by the smallest step past its range, such as 31 April or hour
    // 24. Second 60 is refused too, so a leap second cannot be expressed.
    for (auto c : std::vector<Case> { { 2023, 2, 29, 0, 0, 0 }, { 1900, 2, 29, 0, 0, 0 }, { 2024, 13, 1, 0, 0, 0 }, { 2024, 0, 1, 0, 0, 0 },
             { 2024, 4, 31, 0, 0, 0 }, { 2024, 1, 0, 0, 0, 0 }, { 0, 1, 1, 0, 0, 0 }, { 10000, 1, 1, 0, 0, 0 }, { 2024, 1, 1, 24, 0, 0 },
             { 2024, 1, 1, 0, 60, 0 }, { 2024, 1, 1, 0, 0, 60 }, { 2024, 1, 1, -1, 0, 0 } }) {
        EXPECT_FALSE(DateTime::FromParts(c.year, c.month, c.day, c.hour, c.minute, c.second).HasValue())
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second;
    }
}

TEST_F(DateTimeTest, DayOperationsFollowTheCalendarDay)
{
    std::int64_t lateEvening = Ticks(2023, 12, 31, 23, 59, 59, 999);
    std::int64_t nextMorning = Ticks(2024, 1, 1, 0, 0, 0);

    EXPECT_EQ(DateTime::Date(lateEvening), Ticks(2023, 12, 31));
    EXPECT_FALSE(DateTime::IsSameDay(lateEvening, nextMorning));
    EXPECT_TRUE(DateTime::IsSameDay(Ticks(2024, 1, 1, 0, 0, 0), Ticks(2024, 1, 1, 23, 59, 59)));
    // The two moments are one millisecond apart, yet the result is 1: calendar days are counted,
    // not spans of 24 hours.
    EXPECT_EQ(DateTime::DaysBetween(lateEvening, nextMorning), 1);
    // The sign follows the order of the arguments: going back from 1 March to 1 February 2024
    // crosses the 29 days of a leap February.
    EXPECT_EQ(DateTime::DaysBetween(Ticks(2024, 3, 1), Ticks(2024, 2, 1)), -29);
    EXPECT_EQ(DateTime::AddDays(Ticks(2024, 2, 28, 8, 0, 0), 2), Ticks(2024, 3, 1, 8, 0, 0));
    // Multiplying such a day count by the ticks in a day would overflow 64 bits, so the result has
    // to stop at the ends of the calendar.
    EXPECT_EQ(DateTime::AddDays(DateTime::MAX_TICKS, INT64_MAX), DateTime::MAX_TICKS);
    EXPECT_EQ(DateTime::AddDays(0, INT64_MIN), 0);
}

TEST_F(DateTimeTest, FormatFillsTheCustomPatterns)
{
    std::int64_t moment = Ticks(2024, 3, 7, 9, 5, 3, 450);
    struct Case {
        const char* pattern;
        const char* text;
    };
    // A single letter prints without padding and a doubled one with it, so d gives 7 and dd gives
    // 07. Text in single quotes and a letter after a backslash are copied as they are, which is
    // why the pattern \d\d dd yields dd 07.
    for (auto [pattern, text] : std::vector<Case> {
             { "dd.MM.yyyy", "07.03.2024" }, { "HH:mm", "09:05" }, { "yyyy:MM:dd", "2024:03:07" }, { "dd.MM.yy", "07.03.24" },
             { "d.M.y H:m:s", "7.3.24 9:5:3" }, { "HH:mm:ss.fff", "09:05:03.450" }, { "h:mm", "9:05" }, { "'day' dd", "day 07" },
             { "\\d\\d dd", "dd 07" }, { "", "" } }) {
        EXPECT_EQ(DateTime::Format(moment, pattern), text) << pattern;
    }
    // On the 12-hour clock the hour after midnight is 12, not 0, and 15 becomes 03.
    EXPECT_EQ(DateTime::Format(Ticks(2024, 3, 7, 0, 30, 0), "hh:mm"), "12:30");
    EXPECT_EQ(DateTime::Format(Ticks(2024, 3, 7, 15, 30, 0), "hh:mm HH"), "03:30 15");
    EXPECT_EQ(DateTime::Format(Ticks(5, 1, 2), "yyyy yy"), "0005 05");
}

TEST_F(DateTimeTest, TicksOutsideTheCalendarAreClamped)
{
    // Clamping happens before the split into parts: -1 reads as the first moment of year 1 and
    // INT64_MAX as the last minute of 9999.
    EXPECT_EQ(DateTime::Format(-1, "dd.MM.yyyy HH:mm"), "01.01.0001 00:00");
    EXPECT_EQ(DateTime::Format(INT64_MAX, "dd.MM.yyyy HH:mm"), "31.12.9999 23:59");
    EXPECT_EQ(DateTime::ToParts(INT64_MIN).year, 1);
}

// Sets TZ for one test and puts the old value back.
class LocalZone {
public:
    // The old value is copied into a string because the pointer from getenv may not survive
    // setenv. tzset makes the C library take up the new zone.
    explicit LocalZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            previous = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~LocalZone()
    {
        if (previous)
            ::setenv("TZ", previous->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all, in which case the destructor removes the variable rather
    // than leaving an empty one, which would mean something else.
    std::optional<std::string> previous;
};

TEST_F(DateTimeTest, LocalTicksFollowTheZoneFarEastAndFarWestOfUtc)
{
    // Local ticks = ticks of 1970-01-01 (621'355'968'000'000'000) + (UTC seconds + offset) × 10^7.
    struct Case {
        const char* zone;
        std::int64_t utcSeconds;
        // Ticks within the second, added unchanged after the zone shift: 5'000'000 is half a
        // second and appears as 500 ms in local.
        std::int64_t fraction;
        std::int64_t ticks;
        DateTimeParts local;
    };
    const Case cases[] = {
        // 2024-03-07 12:00:00 UTC is 1'709'812'800 s; +14 h = 1'709'863'200 s:
        // 621'355'968'000'000'000 + 17'098'632'000'000'000 = 638'454'600'000'000'000, 8 March 02:00.
        { "Pacific/Kiritimati", 1'709'812'800, 0, 638'454'600'000'000'000, { 2024, 3, 8, 2, 0, 0, 0 } },
        // 2024-12-31 10:00:00.5 UTC is 1'735'639'200 s; +14 h = 1'735'689'600 s, local midnight of
        // the new year: 621'355'968'000'000'000 + 17'356'896'000'000'000 + 5'000'000 = 638'712'864'005'000'000.
        { "Pacific/Kiritimati", 1'735'639'200, 5'000'000, 638'712'864'005'000'000, { 2025, 1, 1, 0, 0, 0, 500 } },
        // 2024-01-15 03:00:00 UTC is 1'705'287'600 s; AKST -9 h = 1'705'255'200 s:
        // 621'355'968'000'000'000 + 17'052'552'000'000'000 = 638'408'520'000'000'000, 14 January 18:00.
        { "America/Anchorage", 1'705'287'600, 0, 638'408'520'000'000'000, { 2024, 1, 14, 18, 0, 0, 0 } },
        // 2024-06-30 06:30:00 UTC is 1'719'729'000 s; AKDT -8 h = 1'719'700'200 s:
        // 621'355'968'000'000'000 + 17'197'002'000'000'000 = 638'552'970'000'000'000, 29 June 22:30.
        { "America/Anchorage", 1'719'729'000, 0, 638'552'970'000'000'000, { 2024, 6, 29, 22, 30, 0, 0 } },
        // Daylight time starts on 2024-03-10 at 11:00 UTC. One second before (1'710'068'399 s),
        // -9 h = 1'710'035'999 s: 621'355'968'000'000'000 + 17'100'359'990'000'000 = 638'456'327'990'000'000, 01:59:59.
        { "America/Anchorage", 1'710'068'399, 0, 638'456'327'990'000'000, { 2024, 3, 10, 1, 59, 59, 0 } },
        // At 11:00 UTC (1'710'068'400 s), -8 h = 1'710'039'600 s: 621'355'968'000'000'000 +
        // 17'100'396'000'000'000 = 638'456'364'000'000'000, 03:00:00: the local hour 02 is skipped.
        { "America/Anchorage", 1'710'068'400, 0, 638'456'364'000'000'000, { 2024, 3, 10, 3, 0, 0, 0 } },
    };
    for (auto& c : cases) {
        // Lives for one round of the loop, so the previous zone is back before the next case sets
        // its own.
        LocalZone zone(c.zone);
        std::int64_t ticks = DateTime::FromUnixTime(c.utcSeconds, c.fraction);
        EXPECT_EQ(ticks, c.ticks) << c.zone << " " << c.utcSeconds;
        // Rebuilds the ticks from the wall-clock fields, which do not depend on the zone, as a
        // second check on the table. For the last two cases, one second of UTC moves the local
        // ticks by 3601 seconds.
        EXPECT_EQ(ticks, Ticks(c.local.year, c.local.month, c.local.day, c.local.hour, c.local.minute, c.local.second, c.local.millisecond));
    }
}

TEST_F(DateTimeTest, NowIsTheLocalClockUnlessOverridden)
{
    std::time_t seconds = std::time(nullptr);
    std::tm local {};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0. Its seconds may reach 60 for a leap second,
    // which FromParts rejects, hence the limit of 59.
    std::int64_t expected = Ticks(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
    std::int64_t now = DateTime::Now();
    // The expected value was read first and cut to whole seconds, so the engine's clock can only
    // be equal or later; five seconds leave room for a slow machine.
    EXPECT_GE(now, expected);
    EXPECT_LT(now - expected, 5 * DateTime::TICKS_PER_SECOND);

    std::int64_t tomorrow = DateTime::AddDays(now, 1);
    DateTime::SetNowOverride(tomorrow);
    EXPECT_EQ(DateTime::Now(), tomorrow);
    EXPECT_EQ(DateTime::DaysBetween(now, DateTime::Now()), 1);

    DateTime::SetNowOverride(std::nullopt);
    // Had the override stayed, the difference would be a whole day, far beyond the five seconds
    // allowed.
    EXPECT_LT(DateTime::Now() - now, 5 * DateTime::TICKS_PER_SECOND);
}

}
