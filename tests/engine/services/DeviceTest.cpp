/*
 * Checks the services that depend on the machine: system language, data directory, opening and
 * escaping links, screen and sleep settings, and also random numbers and GUIDs. Device and Random
 * keep their state for the whole process, so the Device tests undo their overrides in their last
 * lines, and the random tests seed before they draw. ScopedEnvironment does the same for
 * environment variables when it goes out of scope.
 */
#include "engine/services/Device.h"
#include "engine/services/Guid.h"
#include "engine/services/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace Engine;

namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
public:
    void Set(const char* name, std::optional<std::string> value)
    {
        // Only the first Set of a name saves the old value. LC_ALL is set three times in one test;
        // saving on each call would restore a test value instead of the original one.
        if (!saved.count(name)) {
            const char* old = std::getenv(name);
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    ~ScopedEnvironment()
    {
        // An empty optional stands for a variable that did not exist, which is removed again and
        // not set to an empty string.
        for (auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved;
};

TEST(DeviceTest, LanguageCodeIsTakenFromTheLocaleName)
{
    struct Case {
        const char* locale;
        const char* language;
    };
    // The language is the part before the first _ . @ or -, in lower case. Two or three letters
    // pass; one letter, seven letters, digits, a stray "!" and the names C and POSIX fall back to
    // "en".
    for (auto [locale, language] : std::vector<Case> {
             { "ru_RU.UTF-8", "ru" }, { "uk_UA", "uk" }, { "be", "be" }, { "en_US.UTF-8", "en" },
             { "de_DE@euro", "de" }, { "sr@latin", "sr" }, { "RU", "ru" }, { "pt-BR", "pt" }, { "fil_PH", "fil" },
             { "C", "en" }, { "C.UTF-8", "en" }, { "POSIX", "en" }, { "", "en" }, { "english", "en" },
             { "12_RU", "en" }, { "r", "en" }, { "ru!", "en" } }) {
        EXPECT_EQ(Device::LanguageFromLocale(locale), language) << locale;
    }
}

TEST(DeviceTest, SystemLanguageUsesOverrideThenFirstNonEmptyLocaleVariable)
{
    ScopedEnvironment environment;
    // An empty LC_ALL counts as not set, so LC_MESSAGES decides here. LANG comes last, and "en" is
    // left when none of them is set.
    environment.Set("LC_ALL", "");
    environment.Set("LC_MESSAGES", "uk_UA.UTF-8");
    environment.Set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(Device::SystemLanguage(), "uk");

    environment.Set("LC_ALL", "ru_RU.UTF-8");
    EXPECT_EQ(Device::SystemLanguage(), "ru");

    environment.Set("LC_ALL", std::nullopt);
    environment.Set("LC_MESSAGES", std::nullopt);
    EXPECT_EQ(Device::SystemLanguage(), "de");

    environment.Set("LANG", std::nullopt);
    EXPECT_EQ(Device::SystemLanguage(), "en");

    // The override wins over the environment and is lower-cased as well; an empty string cancels
    // it.
    Device::SetLanguageOverride("BE");
    EXPECT_EQ(Device::SystemLanguage(), "be");
    Device::SetLanguageOverride("");
    EXPECT_EQ(Device::SystemLanguage(), "en");
}

TEST(DeviceTest, DataDirectoryFollowsOverrideThenXdgThenHome)
{
    // The first expectation needs a test program called engine_services_tests and no product name
    // set earlier in the process.
    ScopedEnvironment environment;
    environment.Set("HOME", "/home/tester");
    environment.Set("XDG_DATA_HOME", "/xdg/data");
    // Until the application names itself, the folder is named after the running program.
    EXPECT_EQ(Device::DataDirectory(), "/xdg/data/engine_services_tests");
    Device::SetProductName("Breathwork");
    EXPECT_EQ(Device::DataDirectory(), "/xdg/data/Breathwork");
    Device::SetProductName("kelvara");
    EXPECT_EQ(Device::DataDirectory(), "/xdg/data/kelvara");

    // A relative XDG_DATA_HOME is invalid and must be ignored.
    environment.Set("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(Device::DataDirectory(), "/home/tester/.local/share/kelvara");
    environment.Set("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(Device::DataDirectory(), "/home/tester/.local/share/kelvara");

    // An explicit directory is used exactly as given, with no product name added, and an empty
    // path cancels it.
    Device::SetDataDirectory("/tmp/kelvara-data");
    EXPECT_EQ(Device::DataDirectory(), "/tmp/kelvara-data");
    Device::SetDataDirectory({});
    EXPECT_EQ(Device::DataDirectory(), "/home/tester/.local/share/kelvara");
    Device::SetProductName({});
}

TEST(DeviceTest, OpenURLHandsSafeLinksToTheOpenerAndRefusesOthers)
{
    std::vector<std::string> opened;
    // The opener holds a reference to the local list, so it has to be removed before the test
    // returns.
    Device::SetURLOpener([&](const std::string& url) -> Result<void> {
        opened.push_back(url);
        return {};
    });

    std::string mail = "mailto:help@example.org?subject=Kelvara%2F%D0%9A&body=Your%20text";
    // The link must reach the opener byte for byte, with its percent escapes neither decoded nor
    // encoded again.
    EXPECT_TRUE(Device::OpenURL(mail).HasValue());
    EXPECT_TRUE(Device::OpenURL("https://example.org/app?id=1&x=$(reboot)").HasValue());

    for (std::string refused : { std::string(""), std::string("--help"), std::string("example.org"), std::string(":x"),
             std::string("https://example.org/\nrm -rf"), std::string("https://a\tb"), std::string("https://a\x7f"),
             std::string("https://a\0b", 11) }) {
        EXPECT_FALSE(Device::OpenURL(refused).HasValue()) << refused;
    }
    EXPECT_EQ(opened, (std::vector<std::string> { mail, "https://example.org/app?id=1&x=$(reboot)" }));
    Device::SetURLOpener({});
}

TEST(DeviceTest, OpenURLReportsAnOpenerThatCannotBeStarted)
{
    ScopedEnvironment environment;
    // With no usable PATH the default opener cannot find xdg-open, and the error has to name that
    // program. An opener left behind by another test would hide this path.
    environment.Set("PATH", "/nonexistent-kelvara-path");

    Result<void> result = Device::OpenURL("https://example.org/");

    ASSERT_FALSE(result.HasValue());
    EXPECT_NE(result.GetError().message.find("xdg-open"), std::string::npos);
}

TEST(DeviceTest, EscapeURLPercentEncodesUtf8BytesAndWritesSpacesAsPlus)
{
    struct Case {
        const char* text;
        const char* escaped;
    };
    // Works on bytes, not characters: К is the two bytes D0 9A, and a lone FF, which is not valid
    // UTF-8, is still encoded. As a space becomes +, a real + has to become %2B to stay distinct.
    for (auto [text, escaped] : std::vector<Case> {
             { "Kelvara/Кельвара", "Kelvara%2F%D0%9A%D0%B5%D0%BB%D1%8C%D0%B2%D0%B0%D1%80%D0%B0" },
             { "Your text/Ваше сообщение", "Your+text%2F%D0%92%D0%B0%D1%88%D0%B5+%D1%81%D0%BE%D0%BE%D0%B1%D1%89%D0%B5%D0%BD%D0%B8%D0%B5" },
             { "AZaz09-_.~", "AZaz09-_.~" },
             { "a+b&c=d?e#f%", "a%2Bb%26c%3Dd%3Fe%23f%25" },
             { "\n\x7f\xff", "%0A%7F%FF" },
             { "", "" } }) {
        EXPECT_EQ(Device::EscapeURL(text), escaped) << text;
    }
}

TEST(DeviceTest, ScreenAndSleepSettingsStartWithTheirDefaults)
{
    // Holds only while nothing in the process has changed the settings before, which is why the
    // last lines put the defaults back.
    EXPECT_EQ(Device::ScreenWidth(), 1080);
    EXPECT_EQ(Device::SleepTimeout(), Device::SYSTEM_SETTING);

    Device::SetSleepTimeout(Device::NEVER_SLEEP);
    Device::SetScreenWidth(720);
    EXPECT_EQ(Device::SleepTimeout(), -1);
    EXPECT_EQ(Device::ScreenWidth(), 720);

    Device::SetSleepTimeout(Device::SYSTEM_SETTING);
    Device::SetScreenWidth(1080);
}

TEST(RandomTest, SeedRepeatsTheSequence)
{
    // Mixes float and integer draws, so one seed has to fix both kinds. Integers below 1000 fit a
    // float exactly, so comparing the lists loses nothing.
    auto draw = [] {
        std::vector<float> values;
        for (int i = 0; i < 5; ++i) {
            values.push_back(Random::Range(0.0f, 1.0f));
            values.push_back(float(Random::Range(0, 1000)));
        }
        return values;
    };
    Random::Seed(42);
    auto first = draw();
    Random::Seed(42);
    EXPECT_EQ(draw(), first);
    Random::Seed(43);
    EXPECT_NE(draw(), first);
}

TEST(RandomTest, FloatRangeStaysInsideBothEndsAndSpreadsOverThem)
{
    Random::Seed(7);
    // Both start beyond the opposite end of the range, so the first draw replaces them.
    float low = 1.0f;
    float high = 0.0f;
    for (int i = 0; i < 10000; ++i) {
        float value = Random::Range(0.2f, 0.9f);
        ASSERT_GE(value, 0.2f);
        ASSERT_LE(value, 0.9f);
        low = std::min(low, value);
        high = std::max(high, value);
        // Swapped bounds are accepted and describe the same interval.
        float reversed = Random::Range(5.0f, -5.0f);
        ASSERT_GE(reversed, -5.0f);
        ASSERT_LE(reversed, 5.0f);
    }
    // An even spread of 10'000 draws over a width of 0.7 puts about 143 in each outer strip of
    // 0.01, so missing one would point to a skewed range.
    EXPECT_LT(low, 0.21f);
    EXPECT_GT(high, 0.89f);
    EXPECT_EQ(Random::Range(3.5f, 3.5f), 3.5f);
}

TEST(RandomTest, IntRangeExcludesTheUpperEndAndReachesEveryOtherValue)
{
    Random::Seed(11);
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        int value = Random::Range(-2, 3);
        ASSERT_GE(value, -2);
        ASSERT_LT(value, 3);
        seen.insert(value);
    }
    EXPECT_EQ(seen, (std::set<int> { -2, -1, 0, 1, 2 }));
    // An empty or reversed integer range gives the first argument; unlike the float version, the
    // bounds are not swapped.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 1), 5);
    // This range is 2^32 - 1 wide, which does not fit in an int, so the width must be computed in
    // a larger or unsigned type.
    int wide = Random::Range(INT32_MIN, INT32_MAX);
    EXPECT_LT(wide, INT32_MAX);
}

TEST(GuidTest, NewGuidIsLowerCaseVersionFourText)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string guid = Guid::NewGuid();
        ASSERT_EQ(guid.size(), 36u);
        ASSERT_TRUE(Guid::IsGuid(guid)) << guid;
        ASSERT_EQ(guid.find_first_of("ABCDEF"), std::string::npos) << guid;
        // With groups of 8 and 4 digits and two hyphens before it, index 14 is the version digit.
        // Index 19 opens the fourth group and holds the variant, whose top bits 10 allow only 8,
        // 9, a or b.
        EXPECT_EQ(guid[14], '4') << guid;
        EXPECT_NE(std::string("89ab").find(guid[19]), std::string::npos) << guid;
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(GuidTest, NewGuidDoesNotFollowTheSeededRandomSequence)
{
    // The same seed is set before both calls, so a GUID drawn from Random would come out twice.
    Random::Seed(1);
    std::string first = Guid::NewGuid();
    Random::Seed(1);
    EXPECT_NE(Guid::NewGuid(), first);
}

TEST(GuidTest, IsGuidChecksTheHyphenatedForm)
{
    EXPECT_TRUE(Guid::IsGuid("0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_TRUE(Guid::IsGuid("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    // Each refused text breaks one rule: no hyphens, 35 characters, an underscore for a hyphen,
    // the letter g. The path at the end has the full 36 characters, so length alone would let it
    // through.
    EXPECT_FALSE(Guid::IsGuid("0f8fad5bd9cb469fa16570867728950e"));
    EXPECT_FALSE(Guid::IsGuid("0f8fad5b-d9cb-469f-a165-70867728950"));
    EXPECT_FALSE(Guid::IsGuid("0f8fad5b-d9cb-469f-a165_70867728950e"));
    EXPECT_FALSE(Guid::IsGuid("0f8fad5g-d9cb-469f-a165-70867728950e"));
    EXPECT_FALSE(Guid::IsGuid("../../../etc/passwd-aaaa-bbbb-cccccc"));
}

}
