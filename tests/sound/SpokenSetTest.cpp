/*
 * Drives the sound settings panel with a spoken set and checks which clips are played and what is
 * stored in the preferences. Choosing the set plays its preview, PhaseStarted names the phase, and
 * PhaseLeft plays the counts as the remaining time falls. The chosen set index and the preferences
 * are static, so they outlive a panel, and the second test relies on that by loading the panel
 * twice.
 */
#include "tests/sound/SoundSettingsScene.h"

using Core::SectorType;
using Core::SoundManager;
using Engine::Preferences;

namespace {

// The panel with a spoken set (index 2, English and Russian) and the count-aloud toggle.
constexpr const char* SPOKEN = R"({"name": "Settings", "children": [
    {"name": "Sound", "components": {"AudioSource": {}, "SoundManager": {
        "source": ".", "slider": "../Volume", "soundTitle": "../Title", "countAloud": "../CountAloud",
        "transactions": ["texts/Volume"],
        "sets": [
            {"breath": "sounds/chimes/breath", "exhale": "sounds/chimes/exhale", "holdIn": "sounds/chimes/holdIn", "holdOut": "sounds/chimes/holdOut"},
            {"breath": "sounds/wood/breath", "exhale": "sounds/wood/exhale", "holdIn": "sounds/wood/holdIn", "holdOut": "sounds/wood/holdOut"},
            {"breath": "sounds/wood/breath", "exhale": "sounds/wood/exhale", "holdIn": "sounds/wood/holdIn", "holdOut": "sounds/wood/holdOut",
             "voices": [
                {"language": "English", "breath": "sounds/voice/en/breath", "holdIn": "sounds/voice/en/holdIn", "exhale": "sounds/voice/en/exhale",
                 "holdOut": "sounds/voice/en/holdOut", "three": "sounds/voice/en/three", "two": "sounds/voice/en/two", "one": "sounds/voice/en/one"},
                {"language": "Russian", "breath": "sounds/voice/ru/breath", "holdIn": "sounds/voice/ru/holdIn", "exhale": "sounds/voice/ru/exhale",
                 "holdOut": "sounds/voice/ru/holdOut", "three": "sounds/voice/ru/three", "two": "sounds/voice/ru/two", "one": "sounds/voice/ru/one"}]}]}}},
    {"name": "Volume", "components": {"Slider": {}}},
    {"name": "Title", "components": {"Text": {}}},
    {"name": "CountAloud", "components": {"Toggle": {}}},
    {"name": "Sets", "components": {"ToggleGroup": {}}, "children": [
        {"name": "Wood", "components": {"Toggle": {}, "SelectSoundItem": {"clip": "sounds/wood/preview", "index": 1}}},
        {"name": "Voice", "components": {"Toggle": {}, "SelectSoundItem": {"clip": "sounds/voice/en/breath", "index": 2}}}]}]})";

// Adds nothing; it gives these tests a suite name of their own on top of the shared scene helpers.
class SpokenSetTest : public SoundSettingsScene { };

}

TEST_F(SpokenSetTest, PickingItPreviewsItsInhaleInTheDisplayLanguageAndPhasesAreNamedInIt)
{
    // The display language is chosen once a process: English here, Russian in the end-to-end runs.
    Load(SPOKEN);
    // Only the toggle is switched; the SelectSoundItem on the same object supplies index 2, which
    // must reach both the manager and the preferences.
    Get<Engine::Toggle>("Sets/Voice").SetIsOn(true);
    EXPECT_EQ(Played(), (std::vector<std::string> { "sounds/voice/en/breath" }));
    EXPECT_EQ(SoundManager::SET_INDEX, 2);
    EXPECT_EQ(Preferences::GetInt(SoundManager::SET_KEY), 2);

    // The pages' own cue stays silent for a spoken set: its cues come from the phase's start.
    Engine::AudioOutput::ClearRecorded();
    Manager().PlayCue(SectorType::Exhale);
    EXPECT_TRUE(Played().empty());
    Manager().PhaseStarted(SectorType::Exhale, 3);
    EXPECT_EQ(Played(), (std::vector<std::string> { "sounds/voice/en/exhale" }));
    // A phase too short for its name gets the set's own clip, the wood knock.
    Engine::AudioOutput::ClearRecorded();
    Manager().PhaseStarted(SectorType::HoldIn, 0.25f);
    EXPECT_EQ(Played(), (std::vector<std::string> { "sounds/wood/holdIn" }));

    // A language without a voice of its own gets the first voice.
    auto& spoken = Manager().sets[2];
    struct Case {
        Engine::SystemLanguage language;
        const char* breath;
    };
    // German has no entry in the scene's voices, so it gets the English voice, the first one
    // listed.
    for (auto c : { Case { Engine::SystemLanguage::English, "sounds/voice/en/breath" }, Case { Engine::SystemLanguage::Russian, "sounds/voice/ru/breath" },
             Case { Engine::SystemLanguage::German, "sounds/voice/en/breath" } }) {
        auto* voice = spoken.VoiceFor(c.language);
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->breath->Path(), c.breath);
    }
    // A set without voices returns null, even for a language that another set speaks, so callers
    // have to check for it.
    EXPECT_EQ(Manager().sets[1].VoiceFor(Engine::SystemLanguage::English), nullptr);
}

TEST_F(SpokenSetTest, CountingAloudIsOffAtFirstStoredWhenTurnedOnAndCountsTheLastThreeSeconds)
{
    Load(SPOKEN);
    // Set directly, not through the toggle, so no preview is asked for and the list at the end
    // holds phase cues alone.
    SoundManager::SET_INDEX = 2;
    EXPECT_FALSE(Manager().CountAloud());
    Get<Engine::Toggle>("CountAloud").SetIsOn(true);
    EXPECT_EQ(Preferences::GetInt(SoundManager::COUNT_ALOUD_KEY), 1);

    scene.Destroy(*settings);
    // Gives the loop a frame after the destruction before a second panel is loaded.
    loop.Step(1 / 60.f);
    // Comes before the second Load so that the new toggle has to take its state from the stored
    // preference.
    Preferences::Reload();
    Load(SPOKEN);
    SoundManager::SET_INDEX = 2;
    EXPECT_TRUE(Get<Engine::Toggle>("CountAloud").IsOn());
    Manager().PhaseStarted(SectorType::HoldIn, 5);
    // Only 3.0, 2.0 and 1.0 bring a new count. 3.01 is still too early for "three", 2.5 must not
    // repeat it, and 0.0 adds nothing after "one".
    for (float left : { 4.0f, 3.01f, 3.0f, 2.5f, 2.0f, 1.0f, 0.0f })
        Manager().PhaseLeft(left);
    EXPECT_EQ(Played(), (std::vector<std::string> { "sounds/voice/en/holdIn", "sounds/voice/en/three", "sounds/voice/en/two", "sounds/voice/en/one" }));
}
