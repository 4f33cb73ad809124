/*
 * Checks how SaveUserController creates, loads, changes and saves the single user profile, each
 * test running against a fresh StoreSandbox data directory. The profile is loaded or created when
 * Model is first dereferenced, so a test that needs a file, a damaged file or a failing open
 * prepares it before touching Model. Changes go to the profile in memory and are queued as writes,
 * so the tests compare Model with what Stored decodes from disk once those writes are done.
 * Restart makes the controllers forget their records, and the next use of Model then reads the
 * folder again. Tests that depend on the date fix the clock with SetNowOverride, which the sandbox
 * undoes when it is destroyed.
 */
#include "app/store/SaveController.h"
#include "app/store/SaveUserController.h"
#include "engine/services/DateTime.h"
#include "engine/services/Guid.h"
#include "tests/engine/nrbf/NrbfBytes.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace Controller::Save {
namespace {

using StoreTest::StoreSandbox;
using User = SaveUserController::User;

// Ticks for a date and time, noon unless told otherwise. EXPECT_TRUE is used because the ASSERT
// macros cannot return from a function with a value; an invalid date is reported as a failure and
// yields 0, so the optional is not dereferenced while empty.
std::int64_t At(int year, int month, int day, int hour = 12, int minute = 0)
{
    auto ticks = Engine::DateTime::FromParts(year, month, day, hour, minute);
    EXPECT_TRUE(ticks);
    return ticks ? *ticks : 0;
}

// GoogleTest builds a new fixture for each test, so the sandbox member gives each one its own
// folder and reset controllers.
class SaveUserControllerTest : public ::testing::Test {
protected:
    // An empty catalogue still counts as set, so Restart installs it again after resetting the
    // controllers.
    void SetUp() override { sandbox.UseCatalogue({}); }

    // The profile as its file holds it once the queued writes are done.
    User Stored()
    {
        // Waiting comes first: a read before the queue is empty could find the previous contents
        // or no file at all.
        StoreSandbox::FinishWrites();
        auto file = sandbox.Folder("User") / (SaveUserController::Model->fileName + ".data");
        auto decoded = User::Decode(StoreSandbox::ReadBytes(file));
        // The message is streamed only when the expectation fails, so GetError is not asked of a
        // successful result. The default User returned then lets the caller's checks run on
        // instead of dereferencing a failed one.
        EXPECT_TRUE(decoded) << file << ": " << decoded.GetError().message;
        return decoded ? *decoded : User {};
    }

    StoreSandbox sandbox;
};

TEST_F(SaveUserControllerTest, FirstStartCreatesAndWritesANewProfile)
{
    // This dereference is what creates the profile; the folder was empty until here.
    const User& profile = *SaveUserController::Model;
    EXPECT_TRUE(Engine::Guid::IsGuid(profile.fileName)) << profile.fileName;
    EXPECT_EQ(profile.trainingDay, 1);
    EXPECT_EQ(profile.experience, 0);
    EXPECT_FALSE(profile.name.has_value());
    StoreSandbox::FinishWrites();
    EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("User")), std::vector<std::string> { profile.fileName + ".data" });
    EXPECT_EQ(Stored(), profile);

    // The next start reads that profile instead of making another.
    std::string fileName = profile.fileName;
    // The name was copied above because the reference belongs to the record that the restart makes
    // the controller forget.
    sandbox.Restart();
    EXPECT_EQ(SaveUserController::Model->fileName, fileName);
    EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("User")).size(), 1u);
}

TEST_F(SaveUserControllerTest, EveryChangeReachesTheFile)
{
    // A fixed clock lets the SetInstallDate and SetSession cases expect exact ticks.
    Engine::DateTime::SetNowOverride(At(2024, 3, 7, 9, 5));
    struct Case {
        const char* what;
        void (*change)();
        bool (*check)(const User&);
    };
    // The cases run in order on one profile and build on each other: the second AddTraining
    // expects 2 because the first left 1, and ResetTrainings then brings that to 0. AddExperience
    // replaces the value instead of summing: 17 followed by 0 must give 0. The lambdas capture
    // nothing, which is what lets them convert to the plain function pointers of Case.
    const Case cases[] = {
        { "AddExperience", [] { SaveUserController::AddExperience(17); }, [](const User& u) { return u.experience == 17; } },
        { "AddExperience(0)", [] { SaveUserController::AddExperience(0); }, [](const User& u) { return u.experience == 0; } },
        { "UpdateUserName", [] { SaveUserController::UpdateUserName("Алиса"); }, [](const User& u) { return u.name == "Алиса"; } },
        { "AddTraining", [] { SaveUserController::AddTraining(); }, [](const User& u) { return u.trainingCount == 1; } },
        { "AddTraining again", [] { SaveUserController::AddTraining(); }, [](const User& u) { return u.trainingCount == 2; } },
        { "ResetTrainings", [] { SaveUserController::ResetTrainings(); }, [](const User& u) { return u.trainingCount == 0; } },
        { "SetInstallDate", [] { SaveUserController::SetInstallDate(); }, [](const User& u) { return u.installDay == At(2024, 3, 7, 9, 5); } },
        { "SetSession", [] { SaveUserController::SetSession(); }, [](const User& u) { return u.lastSession == At(2024, 3, 7, 9, 5); } },
        { "CompleteTtp", [] { SaveUserController::CompleteTtp(); }, [](const User& u) { return u.isTip; } },
        { "SetCountDown", [] { SaveUserController::SetCountDown(Core::CountDown::PushUpBreath); },
            [](const User& u) { return u.countDown == Core::CountDown::PushUpBreath; } },
        { "AddTrainingTime", [] { SaveUserController::AddTrainingTime(90); }, [](const User& u) { return u.amountTrainingTime == 90; } },
        { "AddTrainingDay", [] { SaveUserController::AddTrainingDay(); },
            [](const User& u) { return u.trainingDay == 2 && u.isTrainingDaysUpdate; } },
    };
    // Checking the file after each change, not just at the end, shows that each operation queues
    // its own write; otherwise a later one could save an earlier change and hide a missing write.
    for (const auto& c : cases) {
        c.change();
        EXPECT_TRUE(c.check(*SaveUserController::Model)) << c.what << " in memory";
        EXPECT_TRUE(c.check(Stored())) << c.what << " on disk";
    }
    // A copy, not a reference, so that the values survive the restart and can be compared with
    // what is read back.
    User last = *SaveUserController::Model;
    sandbox.Restart();
    EXPECT_EQ(*SaveUserController::Model, last);
}

// The first AddTrainingDay takes trainingDay from 1 to 2 and sets isTrainingDaysUpdate; the second
// finds the day already counted and leaves it at 2, while trainingCount goes up both times.
TEST_F(SaveUserControllerTest, TwoTrainingsOnOneDayCountTwoTrainingsAndOneDay)
{
    User& profile = *SaveUserController::Model;
    for (int training = 0; training < 2; ++training) {
        SaveUserController::AddTraining();
        SaveUserController::AddTrainingDay();
    }
    EXPECT_EQ(profile.trainingCount, 2);
    EXPECT_EQ(profile.trainingDay, 2);
    EXPECT_EQ(Stored().trainingDay, 2);
}

TEST_F(SaveUserControllerTest, AddTrainingDayOnACountedDayWritesNothing)
{
    SaveUserController::AddTrainingDay();
    EXPECT_EQ(Stored().trainingDay, 2);
    // A change that no operation saved shows whether the second call wrote the profile.
    SaveUserController::Model->experience = 77;
    // Had this call saved the profile, the 77 would have gone to disk with it; the stored 0 proves
    // that it returned without a write.
    SaveUserController::AddTrainingDay();
    User stored = Stored();
    EXPECT_EQ(stored.trainingDay, 2);
    EXPECT_EQ(stored.experience, 0);
}

// With no earlier session to compare, the answer is false, yet the current time is still recorded
// and saved, so that the next start has a date to compare with.
TEST_F(SaveUserControllerTest, TheFirstStartEverIsNoNewDay)
{
    Engine::DateTime::SetNowOverride(At(2024, 5, 1, 8));
    EXPECT_FALSE(SaveUserController::IsFirstSession());
    EXPECT_EQ(SaveUserController::Model->lastSession, At(2024, 5, 1, 8));
    EXPECT_EQ(Stored().lastSession, At(2024, 5, 1, 8));
}

TEST_F(SaveUserControllerTest, IsFirstSessionComparesCalendarDates)
{
    struct Case {
        const char* what;
        std::int64_t lastSession;
        std::int64_t now;
        bool newDay;
    };
    // Only the calendar date counts, not the time elapsed: 23:59 to 00:01 is two minutes but a new
    // day, while 00:01 to 23:59 is nearly a whole day but the same one. Any different date is new,
    // even an earlier one, and the year is part of the comparison.
    const Case cases[] = {
        { "next day", At(2024, 5, 1, 8), At(2024, 5, 2, 8), true },
        { "just after midnight", At(2024, 5, 1, 23, 59), At(2024, 5, 2, 0, 1), true },
        { "same day, later", At(2024, 5, 1, 0, 1), At(2024, 5, 1, 23, 59), false },
        { "same day, clock set back", At(2024, 5, 1, 20), At(2024, 5, 1, 7), false },
        { "clock set back a day", At(2024, 5, 2, 8), At(2024, 5, 1, 8), true },
        { "same day and month, another year", At(2023, 5, 1, 8), At(2024, 5, 1, 8), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        User& profile = *SaveUserController::Model;
        profile.lastSession = c.lastSession;
        profile.isTrainingDaysUpdate = true;
        // Saves the prepared state with experience 0 as the baseline on disk. Nothing waits for
        // this write before experience becomes 5 in memory, so the expected 0 relies on the queued
        // write carrying the values from the moment of the call.
        SaveUserController::AddExperience(0);
        Engine::DateTime::SetNowOverride(c.now);
        // A change no operation saved shows whether IsFirstSession wrote the profile.
        profile.experience = 5;

        // A new day stores the current time, clears isTrainingDaysUpdate and writes the profile,
        // which takes the 5 to disk. On the same day all three stay as they were and the file
        // keeps 0.
        EXPECT_EQ(SaveUserController::IsFirstSession(), c.newDay);
        EXPECT_EQ(profile.lastSession, c.newDay ? c.now : c.lastSession);
        EXPECT_EQ(profile.isTrainingDaysUpdate, !c.newDay);
        EXPECT_EQ(Stored().experience, c.newDay ? 5 : 0);
    }
}

TEST_F(SaveUserControllerTest, ADayLaterTheCountsStartAgain)
{
    // The start-up's day bookkeeping over two days: count, a new day resets, a second start that
    // day changes nothing.
    Engine::DateTime::SetNowOverride(At(2024, 5, 1, 8));
    // Day one takes trainingDay from 1 to 2 and leaves isTrainingDaysUpdate set, which would block
    // the next day's count if it were not cleared.
    EXPECT_FALSE(SaveUserController::IsFirstSession());
    SaveUserController::AddTraining();
    SaveUserController::AddTrainingDay();
    SaveUserController::SetSession();
    sandbox.Restart();

    Engine::DateTime::SetNowOverride(At(2024, 5, 2, 7));
    // This call clears isTrainingDaysUpdate but not trainingCount; ResetTrainings is needed for
    // that. With the flag cleared, AddTrainingDay can count again, from 2 to 3.
    ASSERT_TRUE(SaveUserController::IsFirstSession());
    SaveUserController::ResetTrainings();
    const User& profile = *SaveUserController::Model;
    EXPECT_EQ(profile.trainingCount, 0);
    EXPECT_FALSE(profile.isTrainingDaysUpdate);
    SaveUserController::AddTraining();
    SaveUserController::AddTrainingDay();
    EXPECT_EQ(profile.trainingDay, 3);
    sandbox.Restart();

    Engine::DateTime::SetNowOverride(At(2024, 5, 2, 21));
    // No SetSession was called on the second day, so this false shows that IsFirstSession itself
    // saved that morning's time. The count of 1 and the flag therefore survive the evening start.
    EXPECT_FALSE(SaveUserController::IsFirstSession());
    EXPECT_EQ(SaveUserController::Model->trainingCount, 1);
    EXPECT_TRUE(SaveUserController::Model->isTrainingDaysUpdate);
}

TEST_F(SaveUserControllerTest, AddTrainingTimeUpdatesThePlayersTableOnlyForARegisteredName)
{
    std::vector<std::pair<std::string, float>> calls;
    // Recording the total as well as the name shows when the hook runs: the new time must already
    // be in Model by then.
    SaveUserController::UpdatePlayerTime = [&](const std::string& name) {
        calls.emplace_back(name, SaveUserController::Model->amountTrainingTime);
    };
    SaveUserController::AddTrainingTime(90);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Stored().amountTrainingTime, 90);

    // An empty name counts as unregistered, just like an absent one: the 30 is added to the total,
    // but the hook is not called.
    SaveUserController::UpdateUserName("");
    SaveUserController::AddTrainingTime(30);
    EXPECT_TRUE(calls.empty());

    SaveUserController::UpdateUserName("Борис");
    SaveUserController::AddTrainingTime(36);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "Борис");
    // The hook sees the new total.
    EXPECT_EQ(calls[0].second, 156);
    // 90 + 30 + 36 = 156, so the time trained before registering is included. Whole numbers this
    // small are exact in a float, which makes the equality checks sound.
    EXPECT_EQ(Stored().amountTrainingTime, 156);

    // Without a hook nothing happens beyond the profile.
    SaveUserController::UpdatePlayerTime = nullptr;
    SaveUserController::AddTrainingTime(4);
    EXPECT_EQ(Stored().amountTrainingTime, 160);
}

TEST_F(SaveUserControllerTest, ReadsAProfileOfAnotherWriter)
{
    // Another library name and ids, the enumeration from a second library, the name absent and
    // the file name sharing an earlier string.
    constexpr std::string_view GUID = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";
    NrbfTest::NrbfBytes bytes;
    bytes.Header(7).Library(3, "BreathApp, Version=2.3.0.0, Culture=neutral, PublicKeyToken=null");
    bytes.ClassInfo(5, 7, "Controller.Save.SaveUserController+User",
        { "lastSession", "isLevelUpdate", "installDay", "amountTrainingTime", "trainingDay", "experience",
            "trainingCount", "countDown", "isTrainingDaysUpdate", "isTip", "name", "fileName" });
    bytes.Raw({ 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 1, 1 });
    // The type name is followed by library id 4, which is declared further down, just before the
    // enumeration value that uses it.
    bytes.Raw({ 9, 1, 9, 11, 8, 8, 8 }).Str("Core.CountDown").I32(4).Raw({ 1, 1 });
    bytes.I32(3);
    // Values follow in the order of the member names above, so 12, 8 and 2 are trainingDay,
    // experience and trainingCount.
    bytes.I64(At(2024, 2, 29)).U8(1).I64(At(2023, 12, 31)).F32(5400.5f).I32(12).I32(8).I32(2);
    bytes.Library(4, "BreathApp.Core");
    bytes.Enumeration(-2, "Core.CountDown", 4, 2);
    bytes.U8(1).U8(0);
    bytes.Null();
    bytes.ObjectString(9, GUID);
    bytes.End();
    // The file is named after the fileName inside the profile, so the next save replaces this file
    // instead of adding a second one.
    StoreSandbox::WriteBytes(sandbox.Folder("User") / (std::string(GUID) + ".data"), bytes.data);

    const User& profile = *SaveUserController::Model;
    EXPECT_EQ(profile.fileName, GUID);
    EXPECT_EQ(profile.lastSession, At(2024, 2, 29));
    EXPECT_TRUE(profile.isLevelUpdate);
    EXPECT_EQ(profile.installDay, At(2023, 12, 31));
    EXPECT_EQ(profile.amountTrainingTime, 5400.5f);
    EXPECT_EQ(profile.trainingDay, 12);
    EXPECT_EQ(profile.experience, 8);
    EXPECT_EQ(profile.trainingCount, 2);
    EXPECT_EQ(profile.countDown, Core::CountDown::WalkBreath);
    EXPECT_TRUE(profile.isTrainingDaysUpdate);
    EXPECT_FALSE(profile.isTip);
    EXPECT_FALSE(profile.name.has_value());

    // Our next write of it keeps every value, in our own layout, in the same file.
    SaveUserController::AddTraining();
    User stored = Stored();
    EXPECT_EQ(stored.trainingCount, 3);
    EXPECT_EQ(stored.installDay, At(2023, 12, 31));
    EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("User")).size(), 1u);
}

TEST_F(SaveUserControllerTest, FurtherProfilesAreIgnoredAndLeftOnDisk)
{
    for (int i = 0; i < 3; ++i) {
        User profile(Engine::Guid::NewGuid());
        // Values 1 to 3 tell these profiles from a newly made one, whose experience is 0. The test
        // does not fix which of the three is chosen.
        profile.experience = i + 1;
        auto bytes = profile.Encode();
        ASSERT_TRUE(bytes);
        StoreSandbox::WriteBytes(sandbox.Folder("User") / (profile.fileName + ".data"), *bytes);
    }
    // Loading happens here, so the log is read only afterwards: one profile is used and the other
    // two are each reported as ignored.
    EXPECT_GT(SaveUserController::Model->experience, 0);
    EXPECT_EQ(sandbox.LinesContaining("is ignored").size(), 2u);
    StoreSandbox::FinishWrites();
    EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("User")).size(), 3u);
}

TEST_F(SaveUserControllerTest, AnUnreadableProfileIsSetAsideAndANewOneMade)
{
    StoreSandbox::WriteBytes(sandbox.Folder("User") / "3f2504e0-4f89-41d3-9a0c-0305e82c3301.data", { 0, 1, 0, 0 });
    EXPECT_NE(SaveUserController::Model->fileName, "3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    StoreSandbox::FinishWrites();
    std::vector<std::string> expected { "3f2504e0-4f89-41d3-9a0c-0305e82c3301.data.unreadable",
        SaveUserController::Model->fileName + ".data" };
    // The new profile's name is a fresh GUID that may sort before or after the fixed one, and
    // FileNames returns its list sorted.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("User")), expected);
}

TEST_F(SaveUserControllerTest, AProfileSetAsideIsToldOnceWithWhereItWasKept)
{
    auto damaged = sandbox.Folder("User") / "3f2504e0-4f89-41d3-9a0c-0305e82c3301.data";
    StoreSandbox::WriteBytes(damaged, { 0, 1, 0, 0 });
    // Reading the field alone does not load the profile.
    EXPECT_FALSE(SaveUserController::ReplacedProfile());
    (void)*SaveUserController::Model;
    auto kept = damaged.string() + ".unreadable";
    ASSERT_TRUE(SaveUserController::ReplacedProfile());
    EXPECT_EQ(SaveUserController::ReplacedProfile()->string(), kept);
    // One line says it all: what could not be read, where it was kept, that a new one was started.
    auto told = sandbox.LinesContaining("the progress file could not be read");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "the progress file could not be read; it was kept as " + kept + ", and a new one was started");

    // The next start reads the new profile: nothing to tell.
    StoreSandbox::FinishWrites();
    sandbox.ClearLines();
    sandbox.Restart();
    (void)*SaveUserController::Model;
    EXPECT_FALSE(SaveUserController::ReplacedProfile());
    EXPECT_TRUE(sandbox.LinesContaining("could not be read").empty());
}

// ReplacedProfile reports only a damaged file that led to a new profile; here the readable one is
// used, so there is no loss of progress to tell of.
TEST_F(SaveUserControllerTest, AnUnreadableProfileBesideAReadableOneReplacesNothing)
{
    User readable(Engine::Guid::NewGuid());
    readable.experience = 7;
    auto bytes = readable.Encode();
    ASSERT_TRUE(bytes);
    StoreSandbox::WriteBytes(sandbox.Folder("User") / (readable.fileName + ".data"), *bytes);
    StoreSandbox::WriteBytes(sandbox.Folder("User") / "3f2504e0-4f89-41d3-9a0c-0305e82c3301.data", { 0, 1, 0, 0 });
    EXPECT_EQ(SaveUserController::Model->experience, 7);
    EXPECT_FALSE(SaveUserController::ReplacedProfile());
}

// A file that opens but does not decode is set aside and replaced; one that cannot be opened may
// still hold good progress, so it stays under its name and nothing is written beside it.
TEST_F(SaveUserControllerTest, AProfileThatCannotBeOpenedIsKeptAndNoSecondProfileIsMade)
{
    User stored("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    stored.experience = 40;
    stored.amountTrainingTime = 600.0f;
    auto bytes = stored.Encode();
    ASSERT_TRUE(bytes);
    auto file = sandbox.Folder("User") / "3f2504e0-4f89-41d3-9a0c-0305e82c3301.data";
    StoreSandbox::WriteBytes(file, *bytes);
    // Must come before the first use of Model, which is when the file is opened. Only RecordFile's
    // opens fail; the sandbox's ReadBytes uses its own stream and can still compare the file
    // below.
    StoreSandbox::FailReading(file, EACCES);

    // The process works on a new profile in memory and writes nothing.
    EXPECT_EQ(SaveUserController::Model->experience, 0);
    EXPECT_NE(SaveUserController::Model->fileName, stored.fileName);
    EXPECT_TRUE(SaveUserController::IsMemoryOnly());
    SaveUserController::AddTrainingTime(90.0f);
    SaveUserController::AddTraining();
    SaveUserController::AddTrainingDay();
    EXPECT_EQ(SaveUserController::Model->amountTrainingTime, 90.0f);
    StoreSandbox::FinishWrites();
    EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("User")), std::vector<std::string> { file.filename().string() });
    EXPECT_EQ(StoreSandbox::ReadBytes(file), *bytes);
    // One line for the whole run, although three changes were made after the failed load.
    auto reasons = sandbox.LinesContaining("cannot be read; until it can, progress is kept in memory only");
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(sandbox.LinesContaining("Permission denied").size(), 1u);

    // Once the file can be read again, it is the profile.
    sandbox.Restart();
    EXPECT_EQ(*SaveUserController::Model, stored);
    EXPECT_FALSE(SaveUserController::IsMemoryOnly());
}

}
}
