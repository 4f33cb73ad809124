/*
 * Checks how the device's locale decides what the user reads. The locale maps to a device
 * language, that maps to one of two display languages, and the translate components write the
 * matching entry into their labels. The display language stays fixed for the process while the
 * device language follows each override, so tests that change the override put the Ukrainian one
 * back at their end for those that run later.
 */
#include "app/i18n/TranslateController.h"
#include "app/i18n/TranslateData.h"
#include "app/i18n/TranslateText.h"
#include "app/i18n/TranslateTmp.h"
#include "app/i18n/VisibleObjectByLocalization.h"
#include "engine/ui/EngineTypes.h"
#include "app/i18n/I18nModule.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/Device.h"
#include "engine/ui/Text.h"

#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using Core::TranslateController;
using Engine::SystemLanguage;
using Model::TranslateData;

namespace {

// The display language is chosen once per process; this binary runs on a Ukrainian device.
const bool chosen = [] {
    // Runs during static initialisation, before main starts a test, so the display language is
    // settled under the Ukrainian locale whatever order or filter the tests run with.
    Engine::Device::SetLanguageOverride("uk_UA.UTF-8");
    return TranslateController::Language() == SystemLanguage::Russian;
}();

TranslateData Text(std::initializer_list<TranslateData::Data> entries)
{
    TranslateData data;
    data.values = entries;
    return data;
}

class TranslateScene : public ::testing::Test {
protected:
    Testing::TemporaryFolder folder { "kelvara-translate" };
    void SetUp() override
    {
        Engine::RegisterEngineTypes();
        I18nModule::RegisterTypes();
        root = folder.path;
        std::filesystem::create_directories(root / "Texts");
        // Neither asset has a Ukrainian entry, so a label that looked up the device language
        // instead of the display language would find nothing in Inhale.
        std::ofstream(root / "Texts" / "Inhale.json") << R"({"type": "TranslateData", "values": [
            {"language": "English", "value": "Breathe in"}, {"language": "Russian", "value": "<b>Вдох</b>"}]})";
        std::ofstream(root / "Texts" / "OnlyGerman.json") << R"({"type": "TranslateData", "values": [
            {"language": "German", "value": "Einatmen"}]})";
        Engine::Resources::SetContentRoot(root);
    }
    // The next test writes assets of the same names into another folder, so nothing loaded here
    // may outlive this one.
    void TearDown() override
    {
        Engine::Resources::Clear();
    }

    // Builds the object below the root of the fixture's scene, where it stays until a test
    // destroys it or the scene ends.
    Engine::SceneObject& Load(const std::string& json)
    {
        auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(json));
        EXPECT_TRUE(loaded) << loaded.GetError().message;
        return **loaded;
    }

    std::filesystem::path root;
    Engine::Scene scene;
};

}

TEST(TranslateControllerTest, RussianForBelarusianRussianAndUkrainianEnglishForEveryOtherLanguage)
{
    struct Case {
        const char* locale;
        SystemLanguage device;
        SystemLanguage display;
    };
    const Case cases[] = {
        { "ru_RU.UTF-8", SystemLanguage::Russian, SystemLanguage::Russian },
        { "uk", SystemLanguage::Ukrainian, SystemLanguage::Russian },
        { "be_BY", SystemLanguage::Belarusian, SystemLanguage::Russian },
        { "en_GB", SystemLanguage::English, SystemLanguage::English },
        { "de_DE.UTF-8", SystemLanguage::German, SystemLanguage::English },
        { "zh_CN", SystemLanguage::Chinese, SystemLanguage::English },
        { "kk_KZ", SystemLanguage::Kazakh, SystemLanguage::English },
        { "xx_YY", SystemLanguage::Unknown, SystemLanguage::English },
        { "C", SystemLanguage::English, SystemLanguage::English },
    };
    // Choose is handed the device language directly, because Language() no longer reacts to an
    // override at this point. "de_DE.UTF-8", for example, gives German as device language and
    // English as display language.
    for (auto& c : cases) {
        Engine::Device::SetLanguageOverride(c.locale);
        EXPECT_EQ(TranslateController::DeviceLanguage(), c.device) << c.locale;
        EXPECT_EQ(TranslateController::Choose(c.device), c.display) << c.locale;
    }
    Engine::Device::SetLanguageOverride("uk_UA.UTF-8");
}

TEST(TranslateControllerTest, LanguageIsChosenOnceAndKeptWhenTheDeviceChanges)
{
    EXPECT_TRUE(chosen);
    // English would display as English if the choice were made again; the answer below must still
    // be Russian.
    Engine::Device::SetLanguageOverride("en");
    EXPECT_EQ(TranslateController::Language(), SystemLanguage::Russian);
    Engine::Device::SetLanguageOverride("uk_UA.UTF-8");
}

TEST(TranslateDataTest, ValueIsTheFirstEntryOfTheLanguageWithoutFallback)
{
    auto text = Text({ { SystemLanguage::English, "Hold" }, { SystemLanguage::Russian, "Задержка" }, { SystemLanguage::Russian, "Пауза" } });
    // Value() looks for the display language, Russian here, and takes the first of the two Russian
    // entries.
    EXPECT_EQ(text.Value(), std::optional<std::string>("Задержка"));
    EXPECT_EQ(text.ValueFor(SystemLanguage::English), std::optional<std::string>("Hold"));

    auto russianOnly = Text({ { SystemLanguage::Russian, "Выдох" } });
    EXPECT_EQ(russianOnly.ValueFor(SystemLanguage::English), std::nullopt);
    EXPECT_EQ(TranslateData().Value(), std::nullopt);
    // The device is Ukrainian, but the display language is Russian, so a text with only a
    // Ukrainian entry has no value.
    EXPECT_EQ(Text({ { SystemLanguage::Ukrainian, "Видих" } }).Value(), std::nullopt);
}

TEST_F(TranslateScene, LabelsTakeTheCurrentLanguageAtCreation)
{
    auto& object = Load(R"({"name": "Page", "children": [
        {"name": "Plain", "components": {"Text": {"text": "authored"}, "TranslateText": {"data": "Texts/Inhale"}}},
        {"name": "Rich", "components": {"RichText": {"text": "authored"}, "TranslateTmp": {"data": "Texts/Inhale"}}},
        {"name": "RichByPlain", "components": {"RichText": {"text": "authored"}, "TranslateText": {"data": "Texts/Inhale"}}},
        {"name": "Missing", "components": {"Text": {"text": "authored"}, "TranslateText": {"data": "Texts/OnlyGerman"}}},
        {"name": "Unset", "components": {"Text": {"text": "authored"}, "TranslateText": {}}},
        {"name": "UnsetRich", "components": {"RichText": {"text": "authored"}, "TranslateTmp": {"data": null}}}]})");
    // Asking for Engine::Text also finds a RichText component, so one lambda reads both kinds of
    // label.
    auto text = [&](const char* name) { return object.Find(name)->GetComponent<Engine::Text>()->text; };
    EXPECT_EQ(text("Plain"), "<b>Вдох</b>");
    EXPECT_EQ(text("Rich"), "<b>Вдох</b>");
    EXPECT_EQ(text("RichByPlain"), "<b>Вдох</b>");
    // An asset that lacks the language blanks the label, while an absent or null asset leaves the
    // authored text alone.
    EXPECT_EQ(text("Missing"), "");
    EXPECT_EQ(text("Unset"), "authored");
    EXPECT_EQ(text("UnsetRich"), "authored");
}

TEST_F(TranslateScene, LocalizedObjectsStayOnlyOnRussianSpeakingDevices)
{
    struct Case {
        const char* locale;
        bool active;
    };
    const Case cases[] = { { "ru", true }, { "be", true }, { "uk", true }, { "en", false }, { "de", false }, { "zz", false } };
    for (auto& c : cases) {
        // Visibility follows the device language at load, not the fixed display language: under
        // "en" the object is inactive although Language() still answers Russian.
        Engine::Device::SetLanguageOverride(c.locale);
        auto& object = Load(R"({"name": "Article", "components": {"VisibleObjectByLocalization": {}},
            "children": [{"name": "Body", "components": {"Text": {"text": "x"}}}]})");
        EXPECT_EQ(object.ActiveSelf(), c.active) << c.locale;
        // The object goes and the scene steps once before the next round, so each locale is tested
        // on a freshly loaded Article.
        scene.Destroy(object);
        scene.Step(1 / 60.f);
    }
    Engine::Device::SetLanguageOverride("uk_UA.UTF-8");
}
