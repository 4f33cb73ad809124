/*
 * Checks how many of the day's three trainings remain and how a profile is found on disk. The
 * first test hands profiles and a clock value straight to Left. The other two build a real folder
 * tree through DataDirectory, put encoded files into it and let ReadProfile search it. Dates are
 * fixed, so the outcome does not hang on the day of the run.
 */
#include "app/remind/TodayTrainings.h"

#include "app/store/User.h"
#include "engine/services/DateTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

using Controller::Save::User;
using Engine::DateTime;
using Reminders::TodayTrainings;

namespace {

// The result is dereferenced without a check, so day and hour must form a real date.
std::int64_t At(int day, int hour) { return *DateTime::FromParts(2027, 3, day, hour, 0); }

User Profile(std::int64_t lastSession, int count)
{
    User profile("5f0c7a1e-2b3d-4c5e-8f90-a1b2c3d4e5f6");
    profile.lastSession = lastSession;
    profile.trainingCount = count;
    return profile;
}

// A data directory of its own, removed with everything in it.
struct DataDirectory {
    // The process id keeps test processes that run at the same time out of each other's folders.
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("kelvara-today-" + std::to_string(::getpid()));
    DataDirectory()
    {
        // A folder left behind under the same process id would add entries to Listing, so each run
        // starts from nothing.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path / "Save" / "User");
    }
    ~DataDirectory() { std::filesystem::remove_all(path); }

    void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        // The stream is a temporary: it is closed at the end of this statement, so the bytes are
        // written before a test reads the file.
        std::ofstream(path / "Save" / "User" / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            names.push_back(entry.path().lexically_relative(path).string());
        // Directory iteration has no set order; two listings can be compared only once sorted.
        std::sort(names.begin(), names.end());
        return names;
    }
};

}

TEST(TodayTrainingsTest, LeftCountsTodaysTrainingsAgainstTheChecklistsThreeRows)
{
    struct Case {
        const char* what;
        std::optional<User> profile;
        std::int64_t now;
        // Three less today's count, but not below zero: 4 done gives 0, not -1. A count whose last
        // session fell on an earlier day is ignored, so 3 done yesterday leaves 3.
        int left;
    } cases[] = {
        { "no profile yet", std::nullopt, At(1, 10), 3 },
        { "no session yet", Profile(0, 0), At(1, 10), 3 },
        { "one done today", Profile(At(1, 8), 1), At(1, 10), 2 },
        { "three done today", Profile(At(1, 8), 3), At(1, 10), 0 },
        { "a fourth done today", Profile(At(1, 8), 4), At(1, 10), 0 },
        { "three done yesterday", Profile(At(1, 8), 3), At(2, 10), 3 },
        { "a session that ended after midnight counts for the new day", Profile(At(2, 0), 3), At(2, 10), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TodayTrainings::Left(c.profile ? &*c.profile : nullptr, c.now), c.left) << c.what;
}

TEST(TodayTrainingsTest, ReadProfileTakesTheFirstReadableProfileAndChangesNothing)
{
    DataDirectory data;
    // These three bytes do not decode as a profile, so one of the two files has to be passed over.
    data.Put("0-damaged.data", { 0x00, 0x01, 0x02 });
    auto profile = Profile(At(1, 8), 2);
    data.Put(profile.fileName + ".data", *profile.Encode());
    auto before = data.Listing();

    auto read = TodayTrainings::ReadProfile(data.path);
    ASSERT_TRUE(read) << read.GetError().message;
    ASSERT_TRUE(*read);
    EXPECT_EQ(**read, profile);
    // The application would set the damaged file aside; a reader beside it must not.
    EXPECT_EQ(data.Listing(), before);
}

TEST(TodayTrainingsTest, ReadProfileOfAnEmptyOrMissingFolderIsNone)
{
    DataDirectory data;
    auto empty = TodayTrainings::ReadProfile(data.path);
    // Two layers: the outer value says that reading did not fail, the inner one whether a profile
    // was found.
    ASSERT_TRUE(empty);
    EXPECT_FALSE(*empty);
    auto missing = TodayTrainings::ReadProfile(data.path / "nowhere");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);
    EXPECT_FALSE(std::filesystem::exists(data.path / "nowhere")) << "the folder was not created";
}
