#pragma once

#include "app/core/Enums.h"
#include "app/store/LazyStatic.h"
#include "app/store/User.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Controller::Save {

// The user profile: loaded from Save/User on first use, or created and written when there is
// none, then kept for the whole process. When the folder holds a profile file that cannot be
// opened or read (and none that can), the process works on a new profile in memory that is never
// written, so that no second profile stands beside the unreadable one; the next start that can
// read it uses it again. Every operation that changes a field writes the whole
// profile afterwards and returns at once. Frame thread only.
class SaveUserController {
    // Declared first: Model names it in its initializer.
    static void SetUp();

public:
    using User = Controller::Save::User;

    // The current profile. Set on first use and never replaced; other parts read its fields
    // directly (SaveUserController::Model->experience).
    static inline LazyStatic<User> Model { &SetUp };

    // The players-table update of AddTrainingTime, set by the community module. AddTrainingTime
    // calls it on the frame thread with the registered player name, after the new total is in
    // Model->amountTrainingTime and before the profile is written, and only when a name is
    // registered (not absent, not empty). It must start its requests and return at once; when
    // its answer arrives it reads the total from Model at that moment. Empty by default: then
    // nothing goes to the network. ResetForTests() leaves it as it is.
    static inline std::function<void(const std::string& playerName)> UpdatePlayerTime;

    // A new profile (trainingDay 1, a new GUID as its file name), already queued for writing.
    static User CreateUser();
    // Replaces the stored experience with `value` (the caller passes the new total).
    static void AddExperience(int value);
    static void UpdateUserName(std::string name);
    // Adds `value` seconds to the total training time and updates the player's entry in the
    // players table (through UpdatePlayerTime).
    static void AddTrainingTime(float value);
    // Counts today as a training day, once a day; writes nothing when today is already counted.
    static void AddTrainingDay();
    // True on the first start of a new calendar day (also after the clock was set back to an
    // earlier day); records the session and clears today's training-day flag then. False on the
    // very first start, which only records the session, and on later starts of the same day,
    // which change nothing.
    static bool IsFirstSession();
    static void SetInstallDate();
    static void SetSession();
    static void AddTraining();
    static void ResetTrainings();
    // The onboarding tips are done.
    static void CompleteTtp();
    static void SetCountDown(Core::CountDown countDown);

    // Waits for the queued writes and forgets Model, so that the next use reads the folder again.
    // Tests only.
    static void ResetForTests();

    // Whether Model lives in memory only because the stored profile could not be read.
    static bool IsMemoryOnly() { return memoryOnly; }
    // Where the stored profile was kept when its content could not be decoded and this process
    // started a new profile in its place (announced once, on the terminal and in the log); none
    // otherwise. Set by the first use of Model; reading it does not set Model up.
    static const std::optional<std::filesystem::path>& ReplacedProfile() { return replacedProfile; }

private:
    static void Store();

    static inline bool memoryOnly = false;
    static inline std::optional<std::filesystem::path> replacedProfile;
};

}
