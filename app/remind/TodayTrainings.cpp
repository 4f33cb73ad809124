/*
 * Works out how many trainings are left today from a user profile, either one the caller holds or
 * one that ReadProfile decodes from the record files on disk.
 */
#include "app/remind/TodayTrainings.h"

#include "app/store/RecordFile.h"
#include "app/store/User.h"
#include "engine/services/DateTime.h"

#include <algorithm>
#include <system_error>

namespace Reminders {

int TodayTrainings::Left(const Controller::Save::User* profile, std::int64_t now)
{
    if (!profile || profile->lastSession == 0 || !Engine::DateTime::IsSameDay(profile->lastSession, now))
        return CHECKLIST_ROWS;
    // The count can exceed the rows: with five trainings, 3 - 5 gives -2, which becomes 0.
    return std::clamp(CHECKLIST_ROWS - profile->trainingCount, 0, CHECKLIST_ROWS);
}

Engine::Result<std::optional<Controller::Save::User>> TodayTrainings::ReadProfile(const std::filesystem::path& dataDirectory)
{
    using Controller::Save::RecordFile;
    auto folder = dataDirectory / "Save" / "User";
    std::error_code error;
    if (!std::filesystem::exists(folder, error))
        return std::optional<Controller::Save::User>();
    auto files = KELVARA_TRY(RecordFile::List(folder));
    for (const auto& file : files) {
        auto bytes = RecordFile::Read(file);
        // A damaged record does not end the search; the next file in the list gets its turn.
        if (!bytes || !RecordFile::CheckSize(file, *bytes))
            continue;
        if (auto profile = Controller::Save::User::Decode(*bytes))
            return std::optional<Controller::Save::User>(std::move(*profile));
    }
    return std::optional<Controller::Save::User>();
}

}
