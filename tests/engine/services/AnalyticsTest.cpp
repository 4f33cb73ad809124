/*
 * Checks the analytics writer that is in use when no service is set: events go as JSON lines into
 * analytics.jsonl in the data directory. The fixture points the engine's global state at a fresh
 * folder and a fixed clock before each test and undoes it afterwards, so the tests can compare
 * whole lines of text.
 */
#include "engine/services/Analytics.h"

#include "engine/services/DateTime.h"
#include "engine/services/Device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class AnalyticsTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvara-analytics-XXXXXX").string();
        // mkdtemp replaces the X's in the string it is given, so pattern holds the real folder
        // name only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        Engine::Device::SetDataDirectory(folder);
        Engine::DateTime::SetNowOverride(*Engine::DateTime::FromParts(2026, 3, 7, 9, 5, 30));
        Engine::Analytics::SetService(nullptr);
    }

    void TearDown() override
    {
        // These settings are static and outlive the fixture; without the reset, the test that
        // switches analytics off would silence later ones.
        Engine::Analytics::SetEnabled(true);
        Engine::DateTime::SetNowOverride(std::nullopt);
        Engine::Device::SetDataDirectory({});
        std::filesystem::remove_all(folder);
    }

    std::vector<std::string> Lines() const
    {
        // A missing file gives an empty list, because getline fails at once on a stream that did
        // not open.
        std::vector<std::string> lines;
        std::ifstream in(folder / "analytics.jsonl");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::filesystem::path folder;
};

TEST_F(AnalyticsTest, TheDefaultAppendsOneLinePerEventWithNameParametersAndLocalTime)
{
    Engine::Analytics::LogEvent("open_level", { { "level_number", 2 } });
    Engine::Analytics::LogEvent("open_level", { { "level_number", 3 } });
    EXPECT_EQ(Lines(), (std::vector<std::string> { R"({"name":"open_level","parameters":{"level_number":2},"time":"2026-03-07T09:05:30"})", R"({"name":"open_level","parameters":{"level_number":3},"time":"2026-03-07T09:05:30"})" }));
}

TEST_F(AnalyticsTest, SwitchedOffItWritesNothing)
{
    Engine::Analytics::SetEnabled(false);
    Engine::Analytics::LogEvent("open_level", { { "level_number", 2 } });
    // Looks for the file itself, since Lines() could not tell a missing file from an empty one.
    EXPECT_FALSE(std::filesystem::exists(folder / "analytics.jsonl"));
}

}
