#include "app/main/Settings.h"
#include "tests/fixtures/OddFiles.h"
#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using Main::Settings;

TEST(SettingsTest, AFileThatIsNoRegularFileOrTooLargeIsRefusedWithOneLine)
{
    Testing::TemporaryFolder folder;
    auto file = folder.path / "settings.json";
    Testing::ForEachOddFile(file, Settings::MAX_SIZE + 1, [&](const Testing::OddFile& odd) {
        Settings settings;
        auto merged = settings.MergeFile(file);
        ASSERT_FALSE(merged) << odd.kind;
        EXPECT_EQ(merged.GetError().message.rfind("cannot read the settings file " + file.string() + ": " + odd.reason, 0), 0u)
            << merged.GetError().message;
        EXPECT_EQ(merged.GetError().message.find('\n'), std::string::npos);
        EXPECT_EQ(settings.playersUrl, "embedded");
    });
}

TEST(SettingsTest, FieldsOfTheFileReplaceTheCurrentOnes)
{
    Testing::TemporaryFolder folder;
    auto file = folder.path / "settings.json";
    std::ofstream(file) << R"({ "// note": "kept out", "storeUrl": "https://store.example/", "supportEmail": "help@example.org" })";
    Settings settings;
    ASSERT_TRUE(settings.MergeFile(file));
    EXPECT_EQ(settings.storeUrl, "https://store.example/");
    EXPECT_EQ(settings.supportEmail, "help@example.org");
    EXPECT_EQ(settings.playersUrl, "embedded");
}
