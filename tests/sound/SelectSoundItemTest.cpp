/*
 * Drives the toggles of the sound settings panel and checks the three results of a pick: the
 * preview that plays, SoundManager::SET_INDEX and the stored preference. A test loads the panel,
 * sets or clicks a toggle and then reads the recorded plays in order. Restart shows which part of
 * the state comes back from preferences. Reads of the stored choice pass 99 as the default, which
 * no item uses, so a missing key cannot look like a valid choice.
 */
#include "tests/sound/SoundSettingsScene.h"

using Core::SectorType;
using Core::SoundManager;
using Engine::Preferences;

namespace {

class SelectSoundItemTest : public SoundSettingsScene { };

}

TEST_F(SelectSoundItemTest, StoredChoiceTurnsOnItsToggleOnly)
{
    struct Case {
        int stored;
        std::vector<bool> on;
    };
    const Case cases[] = {
        { 0, { true, false, false } },
        { 1, { false, true, false } },
        { -1, { false, false, true } },
        // A choice the panel no longer offers: nothing is on, and no cue plays.
        { 5, { false, false, false } },
    };
    for (auto& c : cases) {
        // The preference has to be written before Load, which takes the choice over from it.
        Preferences::SetInt(SoundManager::SET_KEY, c.stored);
        Load();
        EXPECT_EQ(SoundManager::SET_INDEX, c.stored);
        EXPECT_EQ(TogglesOn(), c.on) << c.stored;
        Manager().PlayCue(SectorType::Breath);
        // The old panel goes and a frame runs before the next round, so lookups under "Settings"
        // meet the new panel.
        scene.Destroy(*settings);
        loop.Step(1 / 60.f);
    }
    // Four rounds leave two plays: -1 and 5 name no set, and restoring a choice plays no preview,
    // which would be listed here too.
    EXPECT_EQ(Played(), (std::vector<std::string> { "sounds/chimes/breath", "sounds/wood/breath" }));
}

TEST_F(SelectSoundItemTest, PickingASetPlaysItsPreviewOnceAndTheNextCueComesFromIt)
{
    Load();
    Volume().SetValue(0.8f);
    ToggleOf("Chimes").SetIsOn(true);
    EXPECT_EQ(TogglesOn(), (std::vector<bool> { true, false, false }));
    // An ASSERT, because the next line reads the first recorded play.
    ASSERT_EQ(Played(), (std::vector<std::string> { "sounds/chimes/preview" }));
    EXPECT_FLOAT_EQ(Engine::AudioOutput::Recorded()[0].volume, 0.8f);
    EXPECT_EQ(SoundManager::SET_INDEX, 0);
    EXPECT_EQ(Preferences::GetInt(SoundManager::SET_KEY, 99), 0);

    Manager().PlayCue(SectorType::Exhale);
    EXPECT_EQ(Played().back(), "sounds/chimes/exhale");
}

TEST_F(SelectSoundItemTest, ChoiceSurvivesARestart)
{
    Load();
    ToggleOf("Chimes").SetIsOn(true);
    Restart();
    // Restart itself sets 0, but without a stored choice Load would give 1, so 0 here shows that
    // the preference was read.
    EXPECT_EQ(SoundManager::SET_INDEX, 0);
    EXPECT_EQ(TogglesOn(), (std::vector<bool> { true, false, false }));
    EXPECT_TRUE(Played().empty());
}

TEST_F(SelectSoundItemTest, PressingTheChosenSetPlaysItsPreviewAgain)
{
    Load();
    auto& wood = ToggleOf("Wood");
    ASSERT_TRUE(wood.IsOn());
    // Wood is already on, so its value does not change; the click alone plays the preview and
    // stores the choice, which until now was only the default.
    wood.OnPointerClick({});
    EXPECT_EQ(Played(), (std::vector<std::string> { "sounds/wood/preview" }));
    EXPECT_EQ(Preferences::GetInt(SoundManager::SET_KEY, 99), 1);

    // The first click picks Chimes and the second presses the chosen item, and each gives one
    // preview.
    ToggleOf("Chimes").OnPointerClick({});
    ToggleOf("Chimes").OnPointerClick({});
    EXPECT_EQ(TogglesOn(), (std::vector<bool> { true, false, false }));
    EXPECT_EQ(Played(), (std::vector<std::string> { "sounds/wood/preview", "sounds/chimes/preview", "sounds/chimes/preview" }));
    EXPECT_EQ(SoundManager::SET_INDEX, 0);
}

TEST_F(SelectSoundItemTest, TurningOffPlaysAndStoresNothingAndTurningOnAgainPlaysThePreviewAgain)
{
    Load();
    auto& wood = ToggleOf("Wood");
    wood.SetIsOn(false);
    // The index keeps the default 1 from loading: turning an item off does not clear the choice.
    EXPECT_TRUE(Played().empty());
    EXPECT_FALSE(Preferences::HasKey(SoundManager::SET_KEY));
    EXPECT_EQ(SoundManager::SET_INDEX, 1);

    wood.SetIsOn(true);
    wood.OnPointerClick({});
    // One preview comes from turning the toggle on, the other from clicking it while on.
    EXPECT_EQ(Played(), (std::vector<std::string> { "sounds/wood/preview", "sounds/wood/preview" }));
    EXPECT_EQ(Preferences::GetInt(SoundManager::SET_KEY, 99), 1);
}

TEST_F(SelectSoundItemTest, AChoiceWithoutAPreviewCannotBePicked)
{
    std::string json = SETTINGS;
    // Cuts the field with its trailing comma, so the JSON stays valid. The text must match
    // SETTINGS exactly: if find fails, replace throws std::out_of_range.
    json.replace(json.find(R"("clip": "sounds/chimes/preview", )"), std::string(R"("clip": "sounds/chimes/preview", )").size(), "");
    Load(json);
    ToggleOf("Chimes").SetIsOn(true);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(SoundManager::SET_INDEX, 1);
    EXPECT_FALSE(Preferences::HasKey(SoundManager::SET_KEY));
}

TEST_F(SelectSoundItemTest, TheSwitchedOffChoiceSilencesEveryCueAndIsRemembered)
{
    Load();
    ToggleOf("Silent").SetIsOn(true);
    // Silent has a preview of its own, which is heard even though picking it switches the cues
    // off.
    EXPECT_EQ(Played(), (std::vector<std::string> { "sounds/wood/holdIn" }));
    EXPECT_EQ(SoundManager::SET_INDEX, -1);
    // Drops that preview from the record, so the empty check below is about the four cues alone.
    Engine::AudioOutput::ClearRecorded();
    for (auto phase : { SectorType::Breath, SectorType::HoldIn, SectorType::Exhale, SectorType::HoldOut })
        Manager().PlayCue(phase);
    EXPECT_TRUE(Played().empty());

    Restart();
    // -1 is neither the 0 that Restart sets nor the default 1, so it can only come from the store.
    EXPECT_EQ(SoundManager::SET_INDEX, -1);
    EXPECT_EQ(TogglesOn(), (std::vector<bool> { false, false, true }));
}

TEST_F(SelectSoundItemTest, PickWithoutAManagerInTheSceneStillStoresTheChoice)
{
    Load(R"({"name": "Settings", "components": {"ToggleGroup": {}}, "children": [
        {"name": "Chimes", "components": {"Toggle": {}, "SelectSoundItem": {"clip": "sounds/chimes/preview", "index": 0}}}]})");
    auto& item = *(*scene.Find("Settings/Chimes"))->GetComponent<SelectSoundItem>();
    item.toggle->SetIsOn(true);
    EXPECT_EQ(SoundManager::SET_INDEX, 0);
    EXPECT_EQ(Preferences::GetInt(SoundManager::SET_KEY, 99), 0);
    EXPECT_TRUE(Played().empty());
    // The pick leaves a SoundManager object in the scene although the JSON has none; it plays
    // nothing, yet the index and the preference are set.
    EXPECT_TRUE(scene.Find("SoundManager"));
}
