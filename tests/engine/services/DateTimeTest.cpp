#include "engine/services/DateTime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

using namespace Engine;

namespace {

std::int64_t Ticks(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0)
{
    auto ticks = DateTime::FromParts(year, month, day, hour, minute, second, millisecond);
    EXPECT_TRUE(ticks.HasValue()) << year << "-" << month << "-" << day;
    return ticks.HasValue() ? *ticks : 0;
}

class DateTimeTest : public testing::Test {
protected:
    void TearDown() override { DateTime::SetNowOverride(std::nullopt); }
};

TEST_F(DateTimeTest, TicksCountHundredNanosecondsFromTheYearOne)
{
    EXPECT_EQ(Ticks(1, 1, 1), 0);
    EXPECT_EQ(Ticks(1970, 1, 1), 621'355'968'000'000'000);
    EXPECT_EQ(Ticks(2000, 1, 1), 630'822'816'000'000'000);
    EXPECT_EQ(Ticks(9999, 12, 31, 23, 59, 59, 999) + 9'999, DateTime::MAX_TICKS);
    EXPECT_EQ(Ticks(2024, 3, 7, 9, 5, 3) - Ticks(2024, 3, 7), (9 * 3600 + 5 * 60 + 3) * DateTime::TICKS_PER_SECOND);
}

TEST_F(DateTimeTest, PartsRoundTripAcrossLeapDaysAndYearEnds)
{
    std::vector<DateTimeParts> moments {
        { 1, 1, 1, 0, 0, 0, 0 }, { 1900, 2, 28, 12, 0, 0, 0 }, { 1900, 3, 1, 0, 0, 0, 0 }, { 2000, 2, 29, 23, 59, 59, 999 },
        { 2023, 12, 31, 23, 59, 59, 0 }, { 2024, 1, 1, 0, 0, 0, 1 }, { 2024, 2, 29, 6, 30, 15, 250 }, { 9999, 12, 31, 23, 59, 59, 999 },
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
        ASSERT_EQ(Ticks(parts.year, parts.month, parts.day) / DateTime::TICKS_PER_DAY, day);
    }
}

TEST_F(DateTimeTest, FromPartsRejectsFieldsOutOfRange)
{
    struct Case {
        int year, month, day, hour, minute, second;
    };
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
    EXPECT_EQ(DateTime::DaysBetween(lateEvening, nextMorning), 1);
    EXPECT_EQ(DateTime::DaysBetween(Ticks(2024, 3, 1), Ticks(2024, 2, 1)), -29);
    EXPECT_EQ(DateTime::AddDays(Ticks(2024, 2, 28, 8, 0, 0), 2), Ticks(2024, 3, 1, 8, 0, 0));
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
    for (auto [pattern, text] : std::vector<Case> {
             { "dd.MM.yyyy", "07.03.2024" }, { "HH:mm", "09:05" }, { "yyyy:MM:dd", "2024:03:07" }, { "dd.MM.yy", "07.03.24" },
             { "d.M.y H:m:s", "7.3.24 9:5:3" }, { "HH:mm:ss.fff", "09:05:03.450" }, { "h:mm", "9:05" }, { "'day' dd", "day 07" },
             { "\\d\\d dd", "dd 07" }, { "", "" } }) {
        EXPECT_EQ(DateTime::Format(moment, pattern), text) << pattern;
    }
    EXPECT_EQ(DateTime::Format(Ticks(2024, 3, 7, 0, 30, 0), "hh:mm"), "12:30");
    EXPECT_EQ(DateTime::Format(Ticks(2024, 3, 7, 15, 30, 0), "hh:mm HH"), "03:30 15");
    EXPECT_EQ(DateTime::Format(Ticks(5, 1, 2), "yyyy yy"), "0005 05");
}

TEST_F(DateTimeTest, TicksOutsideTheCalendarAreClamped)
{
    EXPECT_EQ(DateTime::Format(-1, "dd.MM.yyyy HH:mm"), "01.01.0001 00:00");
    EXPECT_EQ(DateTime::Format(INT64_MAX, "dd.MM.yyyy HH:mm"), "31.12.9999 23:59");
    EXPECT_EQ(DateTime::ToParts(INT64_MIN).year, 1);
}

TEST_F(DateTimeTest, NowIsTheLocalClockUnlessOverridden)
{
    std::time_t seconds = std::time(nullptr);
    std::tm local {};
    localtime_r(&seconds, &local);
    std::int64_t expected = Ticks(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
    std::int64_t now = DateTime::Now();
    EXPECT_GE(now, expected);
    EXPECT_LT(now - expected, 5 * DateTime::TICKS_PER_SECOND);

    std::int64_t tomorrow = DateTime::AddDays(now, 1);
    DateTime::SetNowOverride(tomorrow);
    EXPECT_EQ(DateTime::Now(), tomorrow);
    EXPECT_EQ(DateTime::DaysBetween(now, DateTime::Now()), 1);

    DateTime::SetNowOverride(std::nullopt);
    EXPECT_LT(DateTime::Now() - now, 5 * DateTime::TICKS_PER_SECOND);
}

}
