/*
 * Checks when the app speaks a breathing phase aloud and when it leaves that to a recorded clip.
 * The fixture builds the sound panel in a scene, switches speech on and writes the three spoken
 * words as text assets. The test then picks a cue set through the global SET_INDEX, asks for a
 * phase and compares what was recorded. Said runs a frame and empties the record, so each check
 * sees only the speech since the one before it.
 */
#include "app/training/PhaseSpeech.h"
#include "engine/services/Speech.h"
#include "tests/sound/SoundSettingsScene.h"

namespace {

// A panel with the wood set (1) and a spoken set (2), as the main scene's sound panel has them.
constexpr const char* PANEL = R"({"name": "Settings", "children": [
    {"name": "Sound", "components": {"AudioSource": {}, "SoundManager": {
        "source": ".", "slider": "../Volume", "soundTitle": "../Title", "transactions": ["texts/Volume"],
        "sets": [
            {"breath": "sounds/chimes/breath", "exhale": "sounds/chimes/exhale", "holdIn": "sounds/chimes/holdIn", "holdOut": "sounds/chimes/holdOut"},
            {"breath": "sounds/wood/breath", "exhale": "sounds/wood/exhale", "holdIn": "sounds/wood/holdIn", "holdOut": "sounds/wood/holdOut"},
            {"breath": "sounds/wood/breath", "exhale": "sounds/wood/exhale", "holdIn": "sounds/wood/holdIn", "holdOut": "sounds/wood/holdOut",
             "voices": [
                {"language": "English", "breath": "sounds/voice/en/breath", "holdIn": "sounds/voice/en/holdIn", "exhale": "sounds/voice/en/exhale",
                 "holdOut": "sounds/voice/en/holdOut", "three": "sounds/voice/en/three", "two": "sounds/voice/en/two", "one": "sounds/voice/en/one"}]}]}}},
    {"name": "Volume", "components": {"Slider": {}}},
    {"name": "Title", "components": {"Text": {}}}]})";

class PhaseSpeechTest : public SoundSettingsScene {
protected:
    void SetUp() override
    {
        // The base scene is set up first, since the lines below use its WriteText.
        SoundSettingsScene::SetUp();
        WriteText("SpeakInhale", R"([{"language": "English", "value": "Inhale"}])");
        WriteText("SpeakExhale", R"([{"language": "English", "value": "Exhale"}])");
        WriteText("SpeakHold", R"([{"language": "English", "value": "Hold"}])");
        Engine::Speech::SetEnabled(true);
        Engine::Speech::ClearRecorded();
        Model::PhaseSpeech::Forget();
    }
    // The speech switch is process-wide, so it is turned off again before the next test starts.
    void TearDown() override
    {
        Engine::Speech::SetEnabled(false);
        SoundSettingsScene::TearDown();
    }

    std::vector<std::string> Said()
    {
        // One frame runs before the record is read, so speech that goes out during a frame is
        // counted too.
        loop.Step(1 / 60.f);
        std::vector<std::string> texts;
        for (const auto& utterance : Engine::Speech::Recorded())
            texts.push_back(utterance.text);
        Engine::Speech::ClearRecorded();
        return texts;
    }
};

}

TEST_F(PhaseSpeechTest, PhasesAreSaidWithACueSetOfSoundsAndLeftToTheClipsOfASpokenSet)
{
    Load(PANEL);
    // Counts from 0, so 1 is the wood set, which has no voices list.
    Core::SoundManager::SET_INDEX = 1;
    Model::PhaseSpeech::Say(Core::SectorType::Breath);
    EXPECT_EQ(Said(), (std::vector<std::string> { "Inhale" }));
    Model::PhaseSpeech::Say(Core::SectorType::Exhale);
    EXPECT_EQ(Said(), (std::vector<std::string> { "Exhale" }));

    // The Voice set's clip says "Hold" itself; the self-voicing saying it too would talk over it.
    Core::SoundManager::SET_INDEX = 2;
    Model::PhaseSpeech::Say(Core::SectorType::HoldOut);
    EXPECT_TRUE(Said().empty());

    // No cue set at all: the self-voicing names the phase.
    Core::SoundManager::SET_INDEX = -1;
    Model::PhaseSpeech::Say(Core::SectorType::Breath);
    EXPECT_EQ(Said(), (std::vector<std::string> { "Inhale" }));
}
