#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace Controller::Save {
class User;
}

namespace Reminders {

// How many of today's trainings are still to do, as the training page's checklist would show
// it at the next start: its three rows, less the trainings counted today.
class TodayTrainings {
public:
    // The checklist always has three rows.
    static constexpr int CHECKLIST_ROWS = 3;

    // The trainings left on the day of `now` for `profile` (none: a first start, all three).
    // The count of a profile whose last session was on another day belongs to that day, as the
    // start-up resets it on a new day.
    static int Left(const Controller::Save::User* profile, std::int64_t now);

    // Reads the user profile of `dataDirectory` as the application would find it (the first
    // readable record of Save/User in listing order), or none when there is none. Writes
    // nothing, renames nothing and takes no lock, so it can run beside the application; a file
    // that cannot be read or decoded is passed over.
    static Engine::Result<std::optional<Controller::Save::User>> ReadProfile(const std::filesystem::path& dataDirectory);
};

}
