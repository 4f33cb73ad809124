#pragma once

#include "engine/core/Result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Reminders {

// One daily reminder: a local time of day and whether it is on.
struct Reminder {
    // Minutes after local midnight, 0..1439.
    int minute = 0;
    bool on = false;

    bool operator==(const Reminder&) const = default;
};

// The user's reminder times, up to three a day, kept in the preference store as two integers
// each ("Reminder1_Minute", "Reminder1_On", ...). None is on until the user turns one on.
struct ReminderTimes {
    static constexpr int COUNT = 3;
    static constexpr int MINUTES_PER_DAY = 24 * 60;

    std::array<Reminder, COUNT> reminders { { { 9 * 60, false }, { 13 * 60, false }, { 19 * 60, false } } };

    bool operator==(const ReminderTimes&) const = default;

    // The stored times; a stored minute out of range keeps the default time of its row.
    static ReminderTimes Load();
    // Stores every row (the preference store writes its file on each change).
    void Save() const;

    bool AnyOn() const;
    // Whether a reminder that is on falls in the local moments after `from` up to and including
    // `to` (ticks), on any day between them.
    bool Crossed(std::int64_t from, std::int64_t to) const;
    // The latest reminder that is on at or before `now` on now's day, as minutes after midnight.
    std::optional<int> LastPassed(std::int64_t now) const;
    // The first reminder that is on after `now` (on now's day or the next), in ticks.
    std::optional<std::int64_t> Next(std::int64_t now) const;

    // "09:30" from 570.
    static std::string FormatTime(int minute);
    // 570 from "9:30" or "09:30"; a clear error for anything else.
    static Engine::Result<int> ParseTime(std::string_view text);
};

}
