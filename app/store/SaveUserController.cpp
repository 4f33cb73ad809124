/*
 * Keeps the one user profile of the process and writes it whole after a change. The first use of
 * Model runs SetUp, which takes the stored profile, creates a new one, or falls back to a profile
 * in memory. The other operations change Model in place and then call Store, where memoryOnly
 * decides whether anything reaches the folder. IsFirstSession and AddTrainingDay work as a pair:
 * the first clears the day flag that the second sets.
 */
#include "app/store/SaveUserController.h"

#include "app/store/SaveController.h"
#include "engine/core/Log.h"
#include "engine/services/DateTime.h"
#include "engine/services/Guid.h"
#include "engine/services/ThreadPool.h"

namespace Controller::Save {

namespace {

// The calendar date of a moment in local date-time ticks, as the day bookkeeping compares it.
std::string CalendarDate(std::int64_t ticks) { return Engine::DateTime::Format(ticks, "yyyy:MM:dd"); }

}

void SaveUserController::SetUp()
{
    memoryOnly = false;
    replacedProfile.reset();
    auto profiles = SaveController::Deserialize<User>(SaveController::User);
    if (profiles.empty()) {
        auto held = SaveController::HeldFiles(SaveController::User);
        if (held.empty()) {
            // CreateUser saves its own local profile; Store could not be used here, because it
            // writes Model, which has no value until this call.
            Model.Set(CreateUser());
            auto setAside = SaveController::SetAsideFiles(SaveController::User);
            if (!setAside.empty()) {
                // The start would otherwise look like a first start: the user is told on screen,
                // and the terminal shows the same.
                replacedProfile = setAside.front();
                Engine::Log::Announce("the progress file could not be read; it was kept as " + setAside.front().string()
                    + ", and a new one was started");
            }
            return;
        }
        // A profile is there but out of reach for now (its permissions, say). A second profile
        // written beside it would take its place, so this process works on a profile in memory.
        memoryOnly = true;
        Engine::Log::Error("the profile " + held.front().string() + " cannot be read; until it can, progress is kept in memory only and no new profile is written");
        Model.Set(User(Engine::Guid::NewGuid()));
        return;
    }
    // Starts at 1 because profiles[0] is the one kept: three profiles give two warnings. The loop
    // must stay above the move below, since each message still reads profiles[0].
    for (std::size_t i = 1; i < profiles.size(); ++i)
        Engine::Log::Warning("another profile, " + profiles[i].fileName + ", is ignored; the profile in use is " + profiles[0].fileName);
    Model.Set(std::move(profiles.front()));
}

// In memory-only mode this does nothing, so the change lives in Model until the process ends.
void SaveUserController::Store()
{
    if (!memoryOnly)
        SaveController::SaveFile(*Model, SaveController::User);
}

SaveUserController::User SaveUserController::CreateUser()
{
    User profile(Engine::Guid::NewGuid());
    SaveController::SaveFile(profile, SaveController::User);
    return profile;
}

void SaveUserController::AddExperience(int value)
{
    Model->experience = value;
    Store();
}

void SaveUserController::UpdateUserName(std::string name)
{
    Model->name = std::move(name);
    Store();
}

void SaveUserController::AddTrainingTime(float value)
{
    User& profile = *Model;
    profile.amountTrainingTime += value;
    // The last test matters as well: calling an empty std::function throws, and UpdatePlayerTime
    // is empty until it is set.
    if (profile.name && !profile.name->empty() && UpdatePlayerTime)
        UpdatePlayerTime(*profile.name);
    Store();
}

void SaveUserController::AddTrainingDay()
{
    User& profile = *Model;
    // Only IsFirstSession clears this flag again, so a second call on the same day leaves
    // trainingDay as it is.
    if (profile.isTrainingDaysUpdate)
        return;
    profile.trainingDay += 1;
    profile.isTrainingDaysUpdate = true;
    Store();
}

bool SaveUserController::IsFirstSession()
{
    std::int64_t now = Engine::DateTime::Now();
    User& profile = *Model;
    // Zero is the default and means that no session was recorded. Without this branch the very
    // first start would compare today with the date of tick 0 and count as a new day.
    if (profile.lastSession == 0) {
        profile.lastSession = now;
        Store();
        return false;
    }
    // Dates are compared, not elapsed time: 23:59 and 00:01 two minutes later are different days,
    // while 00:01 and 23:59 of one date are the same day.
    if (CalendarDate(now) == CalendarDate(profile.lastSession))
        return false;
    profile.lastSession = now;
    profile.isTrainingDaysUpdate = false;
    Store();
    return true;
}

void SaveUserController::SetInstallDate()
{
    Model->installDay = Engine::DateTime::Now();
    Store();
}

// Leaves isTrainingDaysUpdate alone. Called on a new day before IsFirstSession, it makes the two
// dates equal, so that call returns false and the flag of the earlier day stays set.
void SaveUserController::SetSession()
{
    Model->lastSession = Engine::DateTime::Now();
    Store();
}

void SaveUserController::AddTraining()
{
    Model->trainingCount += 1;
    Store();
}

void SaveUserController::ResetTrainings()
{
    Model->trainingCount = 0;
    Store();
}

void SaveUserController::CompleteTtp()
{
    Model->isTip = true;
    Store();
}

void SaveUserController::SetCountDown(Core::CountDown countDown)
{
    Model->countDown = countDown;
    Store();
}

void SaveUserController::ResetForTests()
{
    // Waiting comes first, so that the next SetUp cannot read the folder while an older write is
    // still queued.
    Engine::ThreadPool::Shared().WaitIdle();
    Model.Reset();
    memoryOnly = false;
    replacedProfile.reset();
}

}
