/*
 * Tests the rule that stops the first training to show a safety text. Start builds a page whose
 * play control is heard by ClickLog and by the rule; PressPlay then triggers both, and the tests
 * read the dialog, the buttons and the recorded clicks. That the rule was shown is kept in the
 * preferences under the key from the JSON, so a second Start in the same test stands for a later
 * launch.
 */
#include "app/i18n/TranslateData.h"
#include "app/shell/Dialog.h"
#include "app/training/HoldRule.h"
#include "app/training/PlayManager.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/TypeInfo.h"
#include "engine/services/Device.h"
#include "engine/services/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "tests/fixtures/ComponentAt.h"
#include "tests/fixtures/TemporaryFolder.h"
#include "tests/training/TrainingTestTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A page with its play control, the rule's dialog and a listener that records every click the
// page hears, subscribed before the rule as the page's own manager is.
class ClickLog : public Engine::Component {
public:
    Engine::Ref<Core::PlayManager> playManager;
    std::vector<bool> clicks;
    void Awake() override
    {
        // Added with this component's life token, because the handler captures `this`.
        playManager->click.Add(GetLifeToken(), [this](bool play) { clicks.push_back(play); });
    }
    static void Describe(Engine::Fields<ClickLog>& f) { f.Field("playManager", &ClickLog::playManager); }
};

class HoldRuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTrainingTestTypes();
        Engine::TypeRegistry::RegisterComponent<ClickLog>("ClickLog");
        // A temporary folder per test keeps the stored flag from leaking between tests, and it has
        // to be set before Start.
        Engine::Preferences::SetDirectory(data.path);
        // Fixes the language, so the English text is chosen whatever the machine is set to.
        Engine::Device::SetLanguageOverride("en_US.UTF-8");
        rule.values = { { Engine::SystemLanguage::English, "Hold only on a safe path." } };
    }
    void TearDown() override
    {
        // The event system is static and outlives the fixture, so its state is cleared for the
        // next test.
        Engine::EventSystem::Reset();
    }

    // A fresh scene, as a new start of the application on the same data folder.
    void Start()
    {
        // The new scene is created before the old one is destroyed. References obtained through
        // Get before this call are no longer valid after it.
        scene = std::make_unique<Engine::Scene>();
        auto loaded = Engine::SceneLoader::LoadObject(*scene, scene->Root(), Engine::Json::parse(R"({"name": "Root", "children": [
            {"name": "Overlay", "components": {"CanvasGroup": {"alpha": 0}, "Button": {}}},
            {"name": "Rule", "components": {"CanvasGroup": {"alpha": 0}, "Dialog": {"overlay": "../Overlay"}},
             "children": [{"name": "Text", "components": {"Text": {}}}]},
            {"name": "Page", "components": {"PlayManager": {"play": "Play", "pause": "Pause"}, "ClickLog": {"playManager": "."},
                "HoldRule": {"playManager": ".", "dialog": "../Rule", "label": "../Rule/Text", "key": "Hold_Rule_Test"}},
             "children": [{"name": "Play", "components": {"CanvasGroup": {}, "Button": {}}},
                          {"name": "Pause", "components": {"CanvasGroup": {"alpha": 0}, "Button": {}}}]}]})"));
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        // The text is assigned by pointer after loading, as the JSON does not carry it.
        Get<Controller::HoldRule>("Page").rule = &rule;
    }

    template<typename T>
    T& Get(const std::string& path) { return Testing::ComponentAt<T>(scene->Find("Root/" + path), path); }
    void PressPlay() { Get<Engine::Button>("Page/Play").onClick.Invoke(); }
    bool RuleOpen() { return Get<Core::Dialog>("Rule").isOpen; }
    // The play button counts as shown at full alpha; the control swaps it with the pause button.
    bool PlayShown() { return Get<Engine::CanvasGroup>("Page/Play").alpha == 1; }

    Testing::TemporaryFolder data { "kelvara-hold-rule" };
    Model::TranslateData rule;
    // Declared last and so destroyed first, while the rule text its page points to still exists.
    std::unique_ptr<Engine::Scene> scene;
};

}

TEST_F(HoldRuleTest, TheFirstStartShowsTheRuleAndHoldsTheTrainingUntilPlayIsPressedAgain)
{
    Start();
    PressPlay();
    EXPECT_TRUE(RuleOpen());
    EXPECT_EQ(Get<Engine::Text>("Rule/Text").text, "Hold only on a safe path.");
    // The page started and was paused at once; the play button is back.
    EXPECT_EQ(Get<ClickLog>("Page").clicks, (std::vector<bool> { true, false }));
    EXPECT_TRUE(PlayShown());

    Get<Core::Dialog>("Rule").Close();
    // The flag is set by now, so this click goes through with no pause after it.
    PressPlay();
    EXPECT_FALSE(RuleOpen());
    EXPECT_EQ(Get<ClickLog>("Page").clicks, (std::vector<bool> { true, false, true }));
    EXPECT_FALSE(PlayShown());
}

TEST_F(HoldRuleTest, TheRuleIsShownOnceAcrossStarts)
{
    Start();
    PressPlay();
    ASSERT_TRUE(RuleOpen());
    // The second scene has a new ClickLog, so its list holds just the one click made after this.
    Start();
    PressPlay();
    EXPECT_FALSE(RuleOpen());
    EXPECT_EQ(Get<ClickLog>("Page").clicks, (std::vector<bool> { true }));
    // Reloading first means that the 1 comes from what was stored and not from memory.
    Engine::Preferences::Reload();
    EXPECT_EQ(Engine::Preferences::GetInt("Hold_Rule_Test"), 1);
}
