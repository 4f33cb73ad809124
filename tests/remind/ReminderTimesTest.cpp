/*
 * Checks how reminder times are read from text, queried and stored. The three query tests share
 * the schedule of MorningAndEvening and ask it about fixed moments of 2027 built with At, so no
 * result depends on the machine's clock. The last test goes through the preferences file in a
 * temporary directory; that directory is a process-wide setting, so the test gives it back at its
 * end.
 */
#include "app/remind/ReminderTimes.h"

#include "engine/services/DateTime.h"
#include "engine/services/Preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

using Engine::DateTime;
using Reminders::ReminderTimes;

namespace {

std::int64_t At(int day, int hour, int minute) { return *DateTime::FromParts(2027, 3, day, hour, minute); }

// 09:30 on, 12:00 off, 18:00 on.
ReminderTimes MorningAndEvening()
{
    // Minutes count from midnight: 9 * 60 + 30 = 570. The entry that is off stands between the two
    // that are on, so a query that ignored the flag would answer 720 somewhere in the tables
    // below.
    ReminderTimes times;
    times.reminders = { { { 570, true }, { 720, false }, { 1080, true } } };
    return times;
}

}

TEST(ReminderTimesTest, ParsesTimesOfDayAndRefusesEverythingElse)
{
    // An empty `minute` marks a text that must be refused.
    struct Case {
        const char* text;
        std::optional<int> minute;
    } cases[] = {
        { "09:30", 570 },
        { "9:30", 570 },
        { "00:00", 0 },
        { "23:59", 1439 },
        { "0:05", 5 },
        { "24:00", {} },
        { "12:60", {} },
        { "930", {} },
        { "9:3", {} },
        { "ab:cd", {} },
        { "", {} },
        { ":30", {} },
        { "123:00", {} },
        { "09:30 ", {} },
        { "-1:30", {} },
        { "09:3a", {} },
        { "09::3", {} },
    };
    for (const auto& c : cases) {
        auto parsed = ReminderTimes::ParseTime(c.text);
        if (c.minute) {
            ASSERT_TRUE(parsed) << c.text << ": " << parsed.GetError().message;
            EXPECT_EQ(*parsed, *c.minute) << c.text;
            // The round trip compares minutes and not texts, because "9:30" and "09:30" both stand
            // for 570.
            EXPECT_EQ(*ReminderTimes::ParseTime(ReminderTimes::FormatTime(*parsed)), *c.minute) << c.text;
        } else {
            ASSERT_FALSE(parsed) << c.text;
            EXPECT_NE(parsed.GetError().message.find("HH:MM"), std::string::npos) << parsed.GetError().message;
        }
    }
}

TEST(ReminderTimesTest, LastPassedIsTheLatestReminderOnAtOrBeforeNowToday)
{
    // No reminder carries over from the day before: at 00:00 the answer is empty, although 18:00
    // passed yesterday.
    struct Case {
        int hour, minute;
        std::optional<int> last;
    } cases[] = {
        { 0, 0, {} },
        { 9, 29, {} },
        { 9, 30, 570 },
        { 11, 59, 570 },
        { 12, 1, 570 },
        { 17, 59, 570 },
        { 18, 0, 1080 },
        { 23, 59, 1080 },
    };
    auto times = MorningAndEvening();
    for (const auto& c : cases)
        EXPECT_EQ(times.LastPassed(At(1, c.hour, c.minute)), c.last) << c.hour << ":" << c.minute;
    EXPECT_EQ(ReminderTimes().LastPassed(At(1, 23, 0)), std::nullopt) << "no reminder is on by default";
}

TEST(ReminderTimesTest, CrossedCountsReminderTimesAfterTheStartUpToAndIncludingTheEnd)
{
    // The start is excluded and the end included, so spans that follow on from one another count a
    // reminder on their common moment once.
    struct Case {
        std::int64_t from, to;
        bool crossed;
    } cases[] = {
        { At(1, 9, 29), At(1, 9, 30), true },
        { At(1, 9, 30), At(1, 9, 31), false },  // the start itself was counted before
        { At(1, 11, 59), At(1, 12, 1), false }, // 12:00 is off
        { At(1, 17, 0), At(2, 9, 0), true },    // 18:00 on the first day
        { At(1, 18, 30), At(2, 9, 29), false }, // over midnight, before 09:30
        { At(1, 18, 30), At(2, 9, 30), true },
        { At(1, 10, 0), At(1, 9, 0), false }, // the clock went back
    };
    auto times = MorningAndEvening();
    for (const auto& c : cases)
        EXPECT_EQ(times.Crossed(c.from, c.to), c.crossed) << DateTime::Format(c.from, "dd HH:mm") << " to " << DateTime::Format(c.to, "dd HH:mm");
}

TEST(ReminderTimesTest, NextIsTheFirstReminderOnAfterNowOnThisDayOrTheNext)
{
    auto times = MorningAndEvening();
    // Next looks strictly after now: asked at 09:30 it gives 18:00, while LastPassed already
    // counts 09:30 as passed.
    EXPECT_EQ(times.Next(At(1, 8, 0)), At(1, 9, 30));
    EXPECT_EQ(times.Next(At(1, 9, 30)), At(1, 18, 0));
    EXPECT_EQ(times.Next(At(1, 20, 0)), At(2, 9, 30));
    EXPECT_EQ(times.Next(At(31, 20, 0)), *DateTime::FromParts(2027, 4, 1, 9, 30)) << "over the month's end";
    EXPECT_EQ(ReminderTimes().Next(At(1, 8, 0)), std::nullopt);
}

TEST(ReminderTimesTest, StoredTimesComeBackAndAStoredMinuteOutOfRangeKeepsTheDefault)
{
    auto directory = std::filesystem::temp_directory_path() / ("kelvara-reminder-times-" + std::to_string(::getpid()));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    Engine::Preferences::SetDirectory(directory);
    EXPECT_EQ(ReminderTimes::Load(), ReminderTimes()) << "nothing stored: the defaults, all off";
    MorningAndEvening().Save();
    Engine::Preferences::SetDirectory(directory);
    EXPECT_EQ(ReminderTimes::Load(), MorningAndEvening());

    // Keys count from 1 and the array from 0, so Reminder1_Minute belongs to reminders[0]. 1440 is
    // one past the last minute of a day, 23:59 = 1439. The temporary stream closes the file at the
    // end of the statement, before it is read.
    std::ofstream(directory / Engine::Preferences::FILE_NAME) << R"({ "Reminder1_Minute": 1440, "Reminder1_On": 1, "Reminder2_Minute": -5 })";
    Engine::Preferences::SetDirectory(directory);
    auto loaded = ReminderTimes::Load();
    EXPECT_EQ(loaded.reminders[0].minute, ReminderTimes().reminders[0].minute);
    // The flag is taken even though the minute beside it was refused.
    EXPECT_TRUE(loaded.reminders[0].on);
    EXPECT_EQ(loaded.reminders[1].minute, ReminderTimes().reminders[1].minute);
    Engine::Preferences::SetDirectory({});
    std::filesystem::remove_all(directory);
}
