/*
 * Stores the daily reminder times as minutes after midnight and answers when they fall due. Load
 * and Save go through the preferences, LastPassed looks back within today, and Next looks ahead to
 * today or tomorrow. Crossed is built on Next, so both share the rule that a reminder exactly at
 * the starting moment no longer counts.
 */
#include "app/remind/ReminderTimes.h"

#include "engine/services/DateTime.h"
#include "engine/services/Preferences.h"

#include <cstdio>

namespace Reminders {

namespace {

using Engine::DateTime;

// Keys count from 1: index 0 gives "Reminder1_Minute". Load and Save must build the same keys, or
// stored times are lost.
std::string Key(int index, const char* what) { return "Reminder" + std::to_string(index + 1) + "_" + what; }

// Whole minutes since midnight, with seconds cut off: 09:05:59 gives 545.
std::int64_t MinuteTicks(std::int64_t ticks) { return (ticks - DateTime::Date(ticks)) / DateTime::TICKS_PER_MINUTE; }

}

ReminderTimes ReminderTimes::Load()
{
    ReminderTimes times;
    for (int i = 0; i < COUNT; ++i) {
        Reminder& reminder = times.reminders[std::size_t(i)];
        int minute = Engine::Preferences::GetInt(Key(i, "Minute"), reminder.minute);
        // A stored minute outside the day is ignored and the default stays.
        if (minute >= 0 && minute < MINUTES_PER_DAY)
            reminder.minute = minute;
        reminder.on = Engine::Preferences::GetInt(Key(i, "On"), 0) != 0;
    }
    return times;
}

void ReminderTimes::Save() const
{
    for (int i = 0; i < COUNT; ++i) {
        // The minute is saved for a reminder that is off too, so turning it on again brings back
        // its time.
        Engine::Preferences::SetInt(Key(i, "Minute"), reminders[std::size_t(i)].minute);
        Engine::Preferences::SetInt(Key(i, "On"), reminders[std::size_t(i)].on ? 1 : 0);
    }
}

bool ReminderTimes::AnyOn() const
{
    for (const Reminder& reminder : reminders) {
        if (reminder.on)
            return true;
    }
    return false;
}

bool ReminderTimes::Crossed(std::int64_t from, std::int64_t to) const
{
    // A clock set back gives an empty span, so nothing is crossed.
    if (to <= from)
        return false;
    auto next = Next(from);
    return next && *next <= to;
}

std::optional<int> ReminderTimes::LastPassed(std::int64_t now) const
{
    std::optional<int> last;
    int minuteNow = int(MinuteTicks(now));
    for (const Reminder& reminder : reminders) {
        // With 08:00 and 13:00 on, 12:59 gives 480 and 13:00 gives 780. Before 08:00 the result is
        // empty, as yesterday's reminders do not count.
        if (reminder.on && reminder.minute <= minuteNow && (!last || reminder.minute > *last))
            last = reminder.minute;
    }
    return last;
}

std::optional<std::int64_t> ReminderTimes::Next(std::int64_t now) const
{
    std::optional<std::int64_t> next;
    std::int64_t today = DateTime::Date(now);
    for (const Reminder& reminder : reminders) {
        if (!reminder.on)
            continue;
        std::int64_t at = today + reminder.minute * DateTime::TICKS_PER_MINUTE;
        // A time equal to `now` moves to tomorrow, so a reminder just handled is not found again.
        if (at <= now)
            at = DateTime::AddDays(at, 1);
        if (!next || at < *next)
            next = at;
    }
    return next;
}

std::string ReminderTimes::FormatTime(int minute)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", minute / 60 % 24, minute % 60);
    return text;
}

Engine::Result<int> ReminderTimes::ParseTime(std::string_view text)
{
    auto refuse = [&] { return Engine::MakeError("a reminder time is HH:MM between 00:00 and 23:59, got '" + std::string(text) + "'"); };
    auto colon = text.find(':');
    // Takes one or two hour digits and exactly two minute digits: "9:05" passes with 4 - 1 = 3,
    // while "9:5" gives 2 and is refused.
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() - colon != 3)
        return refuse();
    int hour = 0, minute = 0;
    for (char c : text.substr(0, colon)) {
        if (c < '0' || c > '9')
            return refuse();
        hour = hour * 10 + (c - '0');
    }
    for (char c : text.substr(colon + 1)) {
        if (c < '0' || c > '9')
            return refuse();
        minute = minute * 10 + (c - '0');
    }
    // The length check allows at most two digits on each side, so the sums cannot overflow and
    // only the ranges are left to test.
    if (hour > 23 || minute > 59)
        return refuse();
    return hour * 60 + minute;
}

}
