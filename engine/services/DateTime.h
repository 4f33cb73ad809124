#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// The calendar fields of one moment (proleptic Gregorian calendar, local time).
struct DateTimeParts {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Local date-time ticks: the count of 100-nanosecond intervals since 00:00 of 1 January of the
// year 1 in the device's local time, as the stored records hold them. All operations are static
// and work on plain 64-bit tick counts; values outside 0..MAX_TICKS are clamped into that range.
class DateTime {
public:
    static constexpr std::int64_t TICKS_PER_MILLISECOND = 10'000;
    static constexpr std::int64_t TICKS_PER_SECOND = 1'000 * TICKS_PER_MILLISECOND;
    static constexpr std::int64_t TICKS_PER_MINUTE = 60 * TICKS_PER_SECOND;
    static constexpr std::int64_t TICKS_PER_HOUR = 60 * TICKS_PER_MINUTE;
    static constexpr std::int64_t TICKS_PER_DAY = 24 * TICKS_PER_HOUR;
    // The last tick of 31 December 9999.
    static constexpr std::int64_t MAX_TICKS = 3'155'378'975'999'999'999;

    // The current local moment, or the override when one is set.
    static std::int64_t Now();
    // Makes Now() return `ticks` until it is called with std::nullopt; tests use it to step to
    // another calendar day.
    static void SetNowOverride(std::optional<std::int64_t> ticks);
    // The local ticks of a moment given as seconds since 1970-01-01 00:00 UTC plus 100 ns
    // intervals within that second, in the zone the TZ variable names (after tzset()).
    static std::int64_t FromUnixTime(std::int64_t seconds, std::int64_t fraction = 0);

    // The ticks of a calendar moment; fails for a field out of range (month 13, 30 February).
    static Result<std::int64_t> FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0);
    static DateTimeParts ToParts(std::int64_t ticks);

    // The ticks of 00:00 of the same day.
    static std::int64_t Date(std::int64_t ticks);
    // Whole days since 1 January of the year 1; equal for two moments of the same calendar day.
    static std::int64_t DayNumber(std::int64_t ticks);
    static bool IsSameDay(std::int64_t first, std::int64_t second);
    // Calendar days from the day of `from` to the day of `to` (negative when `to` is earlier).
    static std::int64_t DaysBetween(std::int64_t from, std::int64_t to);
    static std::int64_t AddDays(std::int64_t ticks, std::int64_t days);

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

    // Formats a moment with a custom pattern: d, dd (day), M, MM (month), y, yy, yyyy (year),
    // H, HH (hour 0-23), h, hh (hour 1-12), m, mm (minute), s, ss (second), f to fffffff
    // (fractions of a second). Text in single or double quotes and a character after a backslash
    // are copied as they stand; every other character, ':' and '.' and '/' included, is literal.
    // Example: Format(ticks, "dd.MM.yyyy HH:mm") gives "07.03.2024 09:05".
    static std::string Format(std::int64_t ticks, std::string_view pattern);
};

}
