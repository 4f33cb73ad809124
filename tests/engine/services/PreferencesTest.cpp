/*
 * Checks the Preferences store against a real file: a case sets values or plants a file, drops the
 * in-memory state with Reload, and reads back what the file gives. The fixture points the store at
 * a folder of its own and gathers the log lines above or below Info in `problems`, so a case can
 * count what was reported. Loading is expected to happen at the first read after Reload, which is
 * why some cases clear `problems` between the two.
 */
#include "engine/core/Log.h"
#include "engine/services/Preferences.h"
#include "tests/fixtures/OddFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Engine;

namespace {

class PreferencesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folder.
        // Cases within one process share the name, so the folder is emptied before each.
        directory = std::filesystem::path(testing::TempDir()) / ("kelvara-preferences-" + std::to_string(::getpid()));
        std::filesystem::remove_all(directory);
        Preferences::SetDirectory(directory);
        sink = Log::AddSink([this](LogLevel level, std::string_view line) {
            if (level != LogLevel::Info)
                problems.emplace_back(line);
        });
    }

    void TearDown() override
    {
        // The sink captures this fixture, so it has to be taken out before the fixture is
        // destroyed.
        Log::RemoveSink(sink);
        // Also removes a plain file at this path, which the failed write case leaves in place of
        // the folder.
        std::filesystem::remove_all(directory);
    }

    std::filesystem::path File() const { return directory / Preferences::FILE_NAME; }

    std::string ReadFile() const
    {
        // Binary mode keeps the bytes as they are for exact comparison. A file that cannot be
        // opened gives the same empty string as an empty one.
        std::ifstream file(File(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    void WriteFile(const std::string& text) const
    {
        // SetUp removed the folder, and an ofstream does not create missing parents.
        std::filesystem::create_directories(directory);
        // The unnamed stream closes at the end of the statement, so the text is in the file before
        // the caller goes on to Reload.
        std::ofstream(File(), std::ios::binary) << text;
    }

    std::filesystem::path directory;
    std::vector<std::string> problems;
    int sink = 0;
};

TEST_F(PreferencesTest, ValuesSurviveDroppingTheInMemoryState)
{
    Preferences::SetInt("Audio_Set", 2);
    Preferences::SetFloat("Sound_level", 0.3f);
    Preferences::SetInt("negative", -7);

    // Without this the getters could answer from memory and the case would prove nothing about the
    // file.
    Preferences::Reload();

    EXPECT_EQ(Preferences::GetInt("Audio_Set", 1), 2);
    // Compared exactly, not nearly: the text in the file has to carry enough digits to give back
    // the same float.
    EXPECT_EQ(Preferences::GetFloat("Sound_level", 0.5f), 0.3f);
    EXPECT_EQ(Preferences::GetInt("negative"), -7);
    EXPECT_TRUE(problems.empty());

    // The file is plain JSON with integers and floats kept apart.
    auto document = nlohmann::json::parse(ReadFile());
    EXPECT_TRUE(document["Audio_Set"].is_number_integer());
    EXPECT_TRUE(document["Sound_level"].is_number_float());
}

TEST_F(PreferencesTest, EveryWriteReplacesTheFileAndLeavesNoTemporaryFiles)
{
    for (int value = 0; value < 5; ++value)
        Preferences::SetInt("count", value);
    Preferences::SetFloat("whole", 1.0f);

    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // Comparing the whole listing fails on a leftover file as well as on a missing one, after six
    // writes in a row.
    EXPECT_EQ(names, std::vector<std::string> { Preferences::FILE_NAME });

    Preferences::Reload();
    EXPECT_EQ(Preferences::GetInt("count"), 4);
    // A float with a whole value is still a float after the round trip.
    EXPECT_EQ(Preferences::GetInt("whole", -1), -1);
    EXPECT_EQ(Preferences::GetFloat("whole"), 1.0f);
}

TEST_F(PreferencesTest, MissingKeysAndKeysOfTheOtherKindGiveTheDefault)
{
    EXPECT_FALSE(Preferences::HasKey("Audio_Set"));
    EXPECT_EQ(Preferences::GetInt("Audio_Set", 1), 1);
    EXPECT_EQ(Preferences::GetFloat("Sound_level", 0.5f), 0.5f);
    // Has to come before the first Set below, which writes the file.
    EXPECT_FALSE(std::filesystem::exists(File())) << "reading must not create the file";

    Preferences::SetFloat("level", 0.25f);
    Preferences::SetInt("set", 3);
    EXPECT_TRUE(Preferences::HasKey("level"));
    // The kinds convert one way only: a stored float is no integer, so 0.25 gives the default 9,
    // while the stored integer 3 is read as 3.0f.
    EXPECT_EQ(Preferences::GetInt("level", 9), 9);
    EXPECT_EQ(Preferences::GetFloat("set"), 3.0f);

    // Setting the other kind replaces the value under the key.
    Preferences::SetInt("level", 4);
    EXPECT_EQ(Preferences::GetInt("level"), 4);
}

TEST_F(PreferencesTest, DamagedFileIsReportedAndKeptUntilTheNextSet)
{
    // In turn: JSON that is cut short, valid JSON whose top level is no object, an empty file, and
    // bytes that are no JSON at all.
    for (std::string damaged : { "{\"Audio_Set\": 2", "[1, 2]", "", "\x01\x02garbage" }) {
        SCOPED_TRACE(damaged);
        WriteFile(damaged);
        Preferences::Reload();
        // Whatever was logged up to here is dropped, so the one line counted below comes from the
        // reads.
        problems.clear();

        EXPECT_EQ(Preferences::GetInt("Audio_Set", 1), 1);
        EXPECT_FALSE(Preferences::HasKey("Audio_Set"));
        // Two reads but one report: the second read must not load and complain again.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("damaged"), std::string::npos);
        EXPECT_EQ(ReadFile(), damaged);

        // The first Set after the damage writes a good file over it, which the Reload and read
        // that follow confirm.
        Preferences::SetInt("Audio_Set", 3);
        Preferences::Reload();
        EXPECT_EQ(Preferences::GetInt("Audio_Set", 1), 3);
    }
}

// A pipe would wait for a writer and a link to /dev/zero would be read until the memory runs
// out: each is refused unopened or unread, told once, and left where it is.
TEST_F(PreferencesTest, AFileThatIsNoRegularFileOrTooLargeIsReportedAndLeftAlone)
{
    std::filesystem::create_directories(directory);
    // One byte over the cap is the smallest size that has to be refused.
    Testing::ForEachOddFile(File(), Preferences::MAX_SIZE + 1, [&](const Testing::OddFile& odd) {
        SCOPED_TRACE(odd.kind);
        // symlink_status looks at the entry itself. Following a link would compare its target's
        // type and miss a link that was replaced by something else.
        auto type = std::filesystem::symlink_status(File()).type();
        Preferences::Reload();
        problems.clear();

        EXPECT_EQ(Preferences::GetInt("Audio_Set", 1), 1);
        EXPECT_FALSE(Preferences::HasKey("Sound_level"));
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(File().string() + ": " + odd.reason), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find("starting with no preferences"), std::string::npos) << problems[0];
        EXPECT_EQ(std::filesystem::symlink_status(File()).type(), type);
    });
}

TEST_F(PreferencesTest, EntriesOfUnusableTypesAreSkippedAndTheRestKept)
{
    // 99999999999 is beyond a 32-bit int, and 0.75 is exact in binary, so it can be compared
    // without a tolerance.
    WriteFile(R"({"Audio_Set": 2, "name": "text", "huge": 99999999999, "Sound_level": 0.75})");
    Preferences::Reload();

    EXPECT_EQ(Preferences::GetInt("Audio_Set"), 2);
    EXPECT_EQ(Preferences::GetFloat("Sound_level"), 0.75f);
    EXPECT_FALSE(Preferences::HasKey("name"));
    EXPECT_FALSE(Preferences::HasKey("huge"));
    // One report for "name" and one for "huge".
    EXPECT_EQ(problems.size(), 2u);
}

TEST_F(PreferencesTest, FailedWriteIsLoggedAndTheValueStaysInMemory)
{
    // A file where the folder should be makes every write fail.
    std::filesystem::create_directories(directory.parent_path());
    std::ofstream(directory) << "not a folder";

    Preferences::SetInt("Audio_Set", 2);

    EXPECT_EQ(Preferences::GetInt("Audio_Set"), 2);
    // Counted before the explicit Save below, so that the line belongs to the write made by
    // SetInt.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_FALSE(Preferences::Save().HasValue());
}

TEST_F(PreferencesTest, NonFiniteFloatsAreRefused)
{
    Preferences::SetFloat("Sound_level", 0.5f);
    // JSON has no number for NaN or infinity. A refused value must leave the earlier 0.5 in place,
    // in the file too.
    Preferences::SetFloat("Sound_level", std::numeric_limits<float>::quiet_NaN());
    Preferences::SetFloat("Sound_level", std::numeric_limits<float>::infinity());

    Preferences::Reload();
    EXPECT_EQ(Preferences::GetFloat("Sound_level"), 0.5f);
}

}
