/*
 * Follows the volume from the slider to the audio source, the label and the stored level, and a
 * cue from SET_INDEX and the breathing phase to the clip that plays. Tests act through the slider
 * or by setting SET_INDEX directly, then read the panel and the recorded plays. The last one
 * removes the panel to see what Instance does when no manager is in the scene.
 */
#include "tests/sound/SoundSettingsScene.h"

#include "engine/assets/AudioSource.h"

using Core::SectorType;
using Core::SoundManager;
using Engine::Preferences;

namespace {

class SoundManagerTest : public SoundSettingsScene { };

}

TEST_F(SoundManagerTest, FirstStartUsesHalfVolumeAndTheSecondSetWithoutStoringOrPlayingAnything)
{
    Load();
    EXPECT_FLOAT_EQ(Volume().Value(), 0.5f);
    EXPECT_FLOAT_EQ(Manager().Source()->volume, 0.5f);
    EXPECT_EQ(Title(), "Volume: 50");
    EXPECT_EQ(SoundManager::SET_INDEX, 1);
    EXPECT_EQ(TogglesOn(), (std::vector<bool> { false, true, false }));
    // Defaults are applied without being written, so a missing key still means that the user has
    // chosen nothing.
    EXPECT_FALSE(Preferences::HasKey(SoundManager::SET_SOUND_LEVEL));
    EXPECT_FALSE(Preferences::HasKey(SoundManager::SET_KEY));
    EXPECT_TRUE(Played().empty());
}

TEST_F(SoundManagerTest, SliderMoveUpdatesSourceLabelAndStoreAndSurvivesARestart)
{
    Load();
    Volume().SetValue(0.734f);
    EXPECT_FLOAT_EQ(Manager().Source()->volume, 0.734f);
    EXPECT_EQ(Title(), "Volume: 73");
    EXPECT_FLOAT_EQ(Preferences::GetFloat(SoundManager::SET_SOUND_LEVEL), 0.734f);

    // The panel is rebuilt from JSON that has no volume, so 0.734 can only return through the
    // stored level.
    Restart();
    EXPECT_FLOAT_EQ(Volume().Value(), 0.734f);
    EXPECT_FLOAT_EQ(Manager().Source()->volume, 0.734f);
    EXPECT_EQ(Title(), "Volume: 73");

    Manager().PlayCue(SectorType::Breath);
    // Exactly one play also shows that restoring the volume made no sound.
    ASSERT_EQ(Engine::AudioOutput::Recorded().size(), 1u);
    EXPECT_FLOAT_EQ(Engine::AudioOutput::Recorded()[0].volume, 0.734f);
}

TEST_F(SoundManagerTest, LabelShowsTheWholePercentRoundedHalfAwayFromZeroAndNoDigitsForZero)
{
    struct Case {
        float volume;
        const char* title;
    };
    // Halves go up rather than to the even number: 12.5, 14.5 and 26.5 give 13, 15 and 27. A
    // percentage that rounds to 0, such as 0.4, leaves the number out but keeps the colon and the
    // space.
    const Case cases[] = {
        { 0.0f, "Volume: " },
        { 0.004f, "Volume: " },
        // 0.005f * 100 is 0.49999998 in binary, but 0.5000000 to seven digits.
        { 0.005f, "Volume: 1" },
        { 0.125f, "Volume: 13" },
        { 0.145f, "Volume: 15" },
        { 0.265f, "Volume: 27" },
        { 0.734f, "Volume: 73" },
        { 0.999f, "Volume: 100" },
        { 1.0f, "Volume: 100" },
    };
    Load();
    for (auto& c : cases) {
        Volume().SetValue(c.volume);
        EXPECT_EQ(Title(), c.title) << c.volume;
        // Calls the formatter directly as well, so a failure here separates a wrong text from a
        // label that was not updated.
        EXPECT_EQ(SoundManager::Title("Volume", c.volume), c.title) << c.volume;
    }
    // Title does not clamp to 0 to 1. A small negative such as -0.4 percent rounds to zero and
    // loses its sign along with its digits.
    EXPECT_EQ(SoundManager::Title("Volume", 1.5f), "Volume: 150");
    EXPECT_EQ(SoundManager::Title("Volume", -0.2f), "Volume: -20");
    EXPECT_EQ(SoundManager::Title("Volume", -0.004f), "Volume: ");
}

TEST_F(SoundManagerTest, StoredZeroVolumeStartsSilentWithAnEmptyNumber)
{
    Preferences::SetFloat(SoundManager::SET_SOUND_LEVEL, 0.0f);
    // Reads the level back from the file, so the zero makes the whole trip. It must not be taken
    // for a missing value, which would start at 0.5.
    Preferences::Reload();
    Load();
    EXPECT_EQ(Volume().Value(), 0.0f);
    EXPECT_EQ(Manager().Source()->volume, 0.0f);
    EXPECT_EQ(Title(), "Volume: ");
}

TEST_F(SoundManagerTest, CaptionMissingForTheLanguageLeavesColonAndNumber)
{
    // Overwrites the caption from SetUp before Load reads it. With no English entry the caption is
    // empty, and the default 0.5 still shows as 50.
    WriteText("Volume", R"([{"language": "Russian", "value": "Громкость"}])");
    Load();
    EXPECT_EQ(Title(), ": 50");
}

TEST_F(SoundManagerTest, CuesComeFromTheChosenSetPerPhaseAndOverlapAtTheSourceVolume)
{
    struct Case {
        int set;
        SectorType phase;
        const char* clip;
    };
    const Case cases[] = {
        { 0, SectorType::Breath, "sounds/chimes/breath" },
        { 0, SectorType::HoldIn, "sounds/chimes/holdIn" },
        { 0, SectorType::Exhale, "sounds/chimes/exhale" },
        { 0, SectorType::HoldOut, "sounds/chimes/holdOut" },
        { 1, SectorType::Breath, "sounds/wood/breath" },
        { 1, SectorType::HoldIn, "sounds/wood/holdIn" },
        { 1, SectorType::Exhale, "sounds/wood/exhale" },
        { 1, SectorType::HoldOut, "sounds/wood/holdOut" },
    };
    Load();
    Volume().SetValue(0.3f);
    std::vector<std::string> expected;
    for (auto& c : cases) {
        // Set directly, with no toggle involved: the manager looks the index up at each call, so
        // the next cue follows at once.
        SoundManager::SET_INDEX = c.set;
        EXPECT_EQ(Manager().ChosenSet(), &Manager().sets[std::size_t(c.set)]);
        Manager().PlayCue(c.phase);
        expected.push_back(c.clip);
    }
    EXPECT_EQ(Played(), expected);
    for (auto& play : Engine::AudioOutput::Recorded())
        EXPECT_FLOAT_EQ(play.volume, 0.3f);
}

TEST_F(SoundManagerTest, NoCueWhenSwitchedOffOrWhenTheIndexNamesNoSet)
{
    Load();
    // The panel has two sets, so 2 is the first index past the end; negative values other than -1
    // must also name no set.
    for (int index : { -1, 2, 7, -5 }) {
        SoundManager::SET_INDEX = index;
        EXPECT_EQ(Manager().ChosenSet(), nullptr) << index;
        Manager().PlayCue(SectorType::Breath);
    }
    EXPECT_TRUE(Played().empty());
}

TEST_F(SoundManagerTest, InstanceFindsTheSceneManagerOrMakesAnEmptyOneThatStaysQuiet)
{
    Load();
    EXPECT_EQ(&SoundManager::Instance(), &Manager());

    scene.Destroy(*settings);
    loop.Step(1 / 60.f);
    // With the panel gone this call creates the manager, and the second call below must return the
    // same object rather than add another.
    SoundManager& made = SoundManager::Instance();
    EXPECT_EQ(made.Object().name, "SoundManager");
    EXPECT_EQ(&SoundManager::Instance(), &made);
    EXPECT_EQ(made.Source(), nullptr);
    // Index 0 rules out the switched-off case, so the silence comes from the manager having no
    // source or clips.
    SoundManager::SET_INDEX = 0;
    made.PlayCue(SectorType::Exhale);
    // With no source, slider or label attached, the new level is still stored.
    made.OnValueChanged(0.2f);
    EXPECT_TRUE(Played().empty());
    EXPECT_FLOAT_EQ(Preferences::GetFloat(SoundManager::SET_SOUND_LEVEL), 0.2f);
}
