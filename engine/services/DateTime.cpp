/*
 * Converts between ticks, calendar fields and text, with ticks counted in local time from 1
 * January of the year 1. Two helper functions map dates to day numbers and back, and the rest is
 * division by the tick constants. Ticks passed in are clamped to the supported range, so
 * out-of-range values give its first or last moment; only FromParts refuses bad input with an
 * error. The clock override is the one piece of shared state, and it is atomic.
 */
#include "engine/services/DateTime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>

namespace Engine {

namespace {

// Lies below the clamped range of 0 to MAX_TICKS, so no stored override can be mistaken for it.
constexpr std::int64_t NO_OVERRIDE = INT64_MIN;
std::atomic<std::int64_t> nowOverride { NO_OVERRIDE };

std::int64_t Clamp(std::int64_t ticks) { return std::clamp<std::int64_t>(ticks, 0, DateTime::MAX_TICKS); }

// Days since 1 January of the year 1 for a proleptic Gregorian date (Hinnant's days_from_civil,
// shifted to our epoch).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // January and February count as months of the year before, which puts the leap day at the end
    // of the shifted year.
    year -= month <= 2;
    std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    unsigned yearOfEra = unsigned(year - era * 400);
    // March is month 0 here, and (153 * m + 2) / 5 gives the days before month m. For 1 January of
    // the year 1 the shifted year is 0 and m is 10, giving day 306; 306 - 719468 + 719162 is then
    // 0, the first day number.
    unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    std::int64_t daysSince1970 = era * 146097 + std::int64_t(dayOfEra) - 719468;
    return daysSince1970 + 719162;
}

// The inverse of DaysFromCivil, using the same shifted year and 400-year eras of 146097 days.
void CivilFromDays(std::int64_t days, int& year, int& month, int& day)
{
    std::int64_t z = days - 719162 + 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned dayOfEra = unsigned(z - era * 146097);
    // The corrections take out the leap days so that dividing by 365 gives the year. On the last
    // day of an era, 146096 - 100 + 4 - 1 = 145999, which gives 399; without them the result would
    // be 400.
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = int(std::int64_t(yearOfEra) + era * 400 + (month <= 2));
}

std::int64_t SystemNow()
{
    using namespace std::chrono;
    auto sinceEpoch = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    std::int64_t seconds = sinceEpoch / 1'000'000'000;
    std::int64_t fraction = sinceEpoch % 1'000'000'000;
    // Division truncates toward zero, so times before 1970 leave a negative remainder. At -1 ns
    // this borrows a second: seconds becomes -1 and fraction 999999999.
    if (fraction < 0) {
        fraction += 1'000'000'000;
        --seconds;
    }
    // A tick is 100 nanoseconds, so the fraction is passed on in ticks.
    return DateTime::FromUnixTime(seconds, fraction / 100);
}

void AppendNumber(std::string& out, std::int64_t value, int minimumDigits)
{
    std::string digits = std::to_string(value);
    if (int(digits.size()) < minimumDigits)
        out.append(std::size_t(minimumDigits) - digits.size(), '0');
    out += digits;
}

}

std::int64_t DateTime::Now()
{
    std::int64_t overridden = nowOverride.load();
    return overridden != NO_OVERRIDE ? overridden : SystemNow();
}

void DateTime::SetNowOverride(std::optional<std::int64_t> ticks)
{
    // The override is in local ticks, like the result of SystemNow; an empty value brings the
    // system clock back.
    nowOverride.store(ticks ? Clamp(*ticks) : NO_OVERRIDE);
}

std::int64_t DateTime::FromUnixTime(std::int64_t seconds, std::int64_t fraction)
{
    std::time_t time = std::time_t(seconds);
    std::tm local {};
    localtime_r(&time, &local);
    // A leap second (tm_sec 60) is folded into the last second of its minute.
    std::int64_t days = DaysFromCivil(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday));
    std::int64_t ticks = days * TICKS_PER_DAY + local.tm_hour * TICKS_PER_HOUR + local.tm_min * TICKS_PER_MINUTE
        + std::min(local.tm_sec, 59) * TICKS_PER_SECOND + fraction;
    return Clamp(ticks);
}

bool DateTime::IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::DaysInMonth(int year, int month)
{
    static constexpr int DAYS[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // Keeps the index within the table, and the 0 makes every day of such a month invalid.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : DAYS[month - 1];
}

Result<std::int64_t> DateTime::FromParts(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    // The month is tested before the day, whose limit depends on it: 29 February passes for 2024
    // but not for 2023 or 1900. Hour 24 and second 60 are refused.
    bool valid = year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month)
        && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60
        && millisecond >= 0 && millisecond < 1000;
    if (!valid)
        return MakeError("invalid date or time");
    return DaysFromCivil(year, unsigned(month), unsigned(day)) * TICKS_PER_DAY + hour * TICKS_PER_HOUR
        + minute * TICKS_PER_MINUTE + second * TICKS_PER_SECOND + millisecond * TICKS_PER_MILLISECOND;
}

DateTimeParts DateTime::ToParts(std::int64_t ticks)
{
    ticks = Clamp(ticks);
    DateTimeParts parts;
    CivilFromDays(ticks / TICKS_PER_DAY, parts.year, parts.month, parts.day);
    std::int64_t timeOfDay = ticks % TICKS_PER_DAY;
    parts.hour = int(timeOfDay / TICKS_PER_HOUR);
    // The quotient counts all minutes since midnight: 13:45 gives 825, and 825 % 60 is 45.
    parts.minute = int(timeOfDay / TICKS_PER_MINUTE % 60);
    parts.second = int(timeOfDay / TICKS_PER_SECOND % 60);
    parts.millisecond = int(timeOfDay / TICKS_PER_MILLISECOND % 1000);
    return parts;
}

std::int64_t DateTime::Date(std::int64_t ticks) { return DayNumber(ticks) * TICKS_PER_DAY; }

std::int64_t DateTime::DayNumber(std::int64_t ticks) { return Clamp(ticks) / TICKS_PER_DAY; }

bool DateTime::IsSameDay(std::int64_t first, std::int64_t second) { return DayNumber(first) == DayNumber(second); }

// Counts midnights crossed, not spans of 24 hours: from 23:59 to 00:01 the next day is 1. The
// result is negative when the second time falls on an earlier day.
std::int64_t DateTime::DaysBetween(std::int64_t from, std::int64_t to) { return DayNumber(to) - DayNumber(from); }

std::int64_t DateTime::AddDays(std::int64_t ticks, std::int64_t days)
{
    // Saturate before multiplying so that a huge day count cannot overflow.
    std::int64_t limit = MAX_TICKS / TICKS_PER_DAY + 1;
    // The limit is a day more than the whole range, so a larger count would end at the same
    // clamped value anyway.
    days = std::clamp(days, -limit, limit);
    return Clamp(Clamp(ticks) + days * TICKS_PER_DAY);
}

std::string DateTime::Format(std::int64_t ticks, std::string_view pattern)
{
    // Clamped here as well as in ToParts, so that the fraction belongs to the same moment as the
    // parts.
    ticks = Clamp(ticks);
    DateTimeParts parts = ToParts(ticks);
    std::int64_t fraction = ticks % TICKS_PER_SECOND;
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        // Quoted text is copied as it stands, letters included. Without a closing quote, the rest
        // of the pattern counts as quoted.
        if (c == '\'' || c == '"') {
            std::size_t end = pattern.find(c, i + 1);
            if (end == std::string_view::npos)
                end = pattern.size();
            out.append(pattern.substr(i + 1, end - i - 1));
            i = std::min(end + 1, pattern.size());
            continue;
        }
        // The next character is copied literally; a backslash at the very end adds nothing.
        if (c == '\\') {
            if (i + 1 < pattern.size())
                out.push_back(pattern[i + 1]);
            i += 2;
            continue;
        }
        // A run of the same letter forms one field, and its length sets the minimum digits: "d"
        // gives 5 where "dd" gives 05. Longer runs of the day, month and time letters act like
        // two.
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        int width = int(std::min<std::size_t>(run, 2));
        switch (c) {
        case 'd': AppendNumber(out, parts.day, width); break;
        case 'M': AppendNumber(out, parts.month, width); break;
        case 'H': AppendNumber(out, parts.hour, width); break;
        // The twelve-hour clock has no 0: hours 0 and 12 both show 12, and 13 shows 1.
        case 'h': AppendNumber(out, parts.hour % 12 == 0 ? 12 : parts.hour % 12, width); break;
        case 'm': AppendNumber(out, parts.minute, width); break;
        case 's': AppendNumber(out, parts.second, width); break;
        case 'y':
            // For 2005, "y" gives 5, "yy" gives 05 and "yyyy" gives 2005.
            if (run <= 2)
                AppendNumber(out, parts.year % 100, int(run));
            else
                AppendNumber(out, parts.year, int(run));
            break;
        case 'f': {
            std::size_t digits = std::min<std::size_t>(run, 7);
            std::int64_t value = fraction;
            // The fraction has seven digits, and those not asked for are cut off without rounding:
            // 1234567 under "fff" is divided four times and gives 123. Padding keeps leading
            // zeros, so 0050000 gives 005.
            for (std::size_t k = digits; k < 7; ++k)
                value /= 10;
            AppendNumber(out, value, int(digits));
            break;
        }
        // Separators such as '-' and ':' arrive here and are copied unchanged.
        default: out.append(run, c); break;
        }
        i += run;
    }
    return out;
}

}
