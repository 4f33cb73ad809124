/*
 * Checks how settings are put together from defaults, the content folder's settings.json, a config
 * file, an environment variable and command-line options. MergeFile() is tested alone for one
 * file, Read() for the whole chain, where a later source wins. Each test writes its JSON into a
 * temporary folder of its own and compares fields or error texts. A stream made as a temporary
 * closes at the end of its statement, so the file is complete before it is read.
 */
#include "app/main/CommandLine.h"
#include "app/main/Settings.h"
#include "tests/fixtures/OddFiles.h"
#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

using Main::Settings;

TEST(SettingsTest, AFileThatIsNoRegularFileOrTooLargeIsRefusedWithOneLine)
{
    Testing::TemporaryFolder folder;
    auto file = folder.path / "settings.json";
    // One byte over the limit is the smallest size that must be refused.
    Testing::ForEachOddFile(file, Settings::MAX_SIZE + 1, [&](const Testing::OddFile& odd) {
        Settings settings;
        auto merged = settings.MergeFile(file);
        ASSERT_FALSE(merged) << odd.kind;
        // rfind with position 0 can match only at the start, so this tests a prefix and leaves
        // room for text after the reason.
        EXPECT_EQ(merged.GetError().message.rfind("cannot read the settings file " + file.string() + ": " + odd.reason, 0), 0u)
            << merged.GetError().message;
        EXPECT_EQ(merged.GetError().message.find('\n'), std::string::npos);
        // A refused file leaves the default in place.
        EXPECT_EQ(settings.playersUrl, "embedded");
    });
}

TEST(SettingsTest, FieldsOfTheFileReplaceTheCurrentOnes)
{
    Testing::TemporaryFolder folder;
    auto file = folder.path / "settings.json";
    // The file has no playersUrl, so that field must keep its default. The note is no setting and
    // must not make the merge fail.
    std::ofstream(file) << R"({ "// note": "kept out", "storeUrl": "https://store.example/", "supportEmail": "help@example.org" })";
    Settings settings;
    ASSERT_TRUE(settings.MergeFile(file));
    EXPECT_EQ(settings.storeUrl, "https://store.example/");
    EXPECT_EQ(settings.supportEmail, "help@example.org");
    EXPECT_EQ(settings.playersUrl, "embedded");
}

// The players URL comes from the content's settings, a --config file, KELVARA_PLAYERS_URL and
// --players-url, each replacing the one before; a wrong URL is refused from whichever source
// gives the value that is used.
TEST(SettingsTest, EachSourceOfThePlayersUrlReplacesTheOneBefore)
{
    Testing::TemporaryFolder folder;
    std::ofstream(folder.path / "settings.json") << R"({ "playersUrl": "https://content.example/", "storeUrl": "https://store.example/" })";
    std::ofstream(folder.path / "config.json") << R"({ "playersUrl": "https://config.example/" })";
    std::ofstream(folder.path / "bad.json") << R"({ "playersUrl": "ftp://config.example/" })";
    // A null source is left out of the run. Exactly one of url and error is filled: a non-empty
    // error means Read() must fail with that text.
    struct Case {
        const char* config;
        const char* environment;
        const char* option;
        std::string url;
        std::string error;
    };
    const Case cases[] = {
        { nullptr, nullptr, nullptr, "https://content.example/", "" },
        { "config.json", nullptr, nullptr, "https://config.example/", "" },
        { "config.json", "http://127.0.0.1:9000/", nullptr, "http://127.0.0.1:9000/", "" },
        { "config.json", "http://127.0.0.1:9000/", "embedded", "embedded", "" },
        { "bad.json", nullptr, nullptr, "", "the players URL must be \"embedded\" or an http:// or https:// URL, got 'ftp://config.example/'" },
        { nullptr, "localhost:8080", nullptr, "", "the players URL must be \"embedded\" or an http:// or https:// URL, got 'localhost:8080'" },
        // The option's own check (CommandLine::Parse) has passed; what it replaces is not looked at.
        { "bad.json", "localhost:8080", "https://option.example/", "https://option.example/", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + c.error);
        Main::CommandLine line;
        if (c.config)
            line.configFile = folder.path / c.config;
        if (c.option)
            line.playersUrl = c.option;
        // The variable is cleared when the case has none, or a value from the developer's shell
        // would replace the one under test.
        if (c.environment)
            ::setenv("KELVARA_PLAYERS_URL", c.environment, 1);
        else
            ::unsetenv("KELVARA_PLAYERS_URL");
        auto settings = Settings::Read(line, folder.path);
        ::unsetenv("KELVARA_PLAYERS_URL");
        // The variable is already removed here, because a failing ASSERT leaves the test at once
        // and would hand it on to later tests.
        if (!c.error.empty()) {
            ASSERT_FALSE(settings);
            EXPECT_EQ(settings.GetError().message, c.error);
            continue;
        }
        ASSERT_TRUE(settings) << settings.GetError().message;
        EXPECT_EQ(settings->playersUrl, c.url);
        // No config file here sets storeUrl, so the content's value must survive whatever replaced
        // the players URL.
        EXPECT_EQ(settings->storeUrl, "https://store.example/");
    }
}

TEST(SettingsTest, TheRendererComesFromTheFileAndTheOptionReplacesIt)
{
    Testing::TemporaryFolder folder;
    Main::CommandLine line;
    // With no settings.json in the folder Read() still succeeds and gives the defaults.
    auto defaults = Settings::Read(line, folder.path);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->renderer, "auto");

    std::ofstream(folder.path / "settings.json") << R"({ "renderer": "software" })";
    auto fromFile = Settings::Read(line, folder.path);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->renderer, "software");

    auto parsed = Main::CommandLine::Parse({ "--renderer", "gpu" });
    ASSERT_TRUE(parsed);
    // The file still says software, so gpu can come only from the option.
    auto fromOption = Settings::Read(*parsed, folder.path);
    ASSERT_TRUE(fromOption);
    EXPECT_EQ(fromOption->renderer, "gpu");
}

TEST(SettingsTest, TheScaleComesFromTheFileAndTheOptionReplacesIt)
{
    Testing::TemporaryFolder folder;
    Main::CommandLine line;
    EXPECT_EQ(Settings::Read(line, folder.path)->scale, 1.0f);

    std::ofstream(folder.path / "settings.json") << R"({ "scale": 1.5 })";
    EXPECT_EQ(Settings::Read(line, folder.path)->scale, 1.5f);

    auto parsed = Main::CommandLine::Parse({ "--scale", "2" });
    ASSERT_TRUE(parsed);
    // 2 is the upper end of the allowed range and is accepted, while the file still holds 1.5.
    EXPECT_EQ(Settings::Read(*parsed, folder.path)->scale, 2.0f);

    // One value has the right type but is out of range, the other has the wrong type; each gets
    // its own message.
    const std::pair<const char*, const char*> refused[] = {
        { R"({ "scale": 3 })", "\"scale\" must be from 1 to 2 (1 is the normal size, 2 twice as large), got 3" },
        { R"({ "scale": "large" })", "\"scale\" must be a number" },
    };
    for (auto [text, message] : refused) {
        std::ofstream(folder.path / "settings.json") << text;
        auto read = Settings::Read(line, folder.path);
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.GetError().message, (folder.path / "settings.json").string() + ": " + message);
    }
}
