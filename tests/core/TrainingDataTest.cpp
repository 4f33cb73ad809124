/*
 * Checks the arithmetic of a training level, its default rewards, the view that leaves out the
 * holds, and loading from JSON assets. All but the last test fill a TrainingData in memory; the
 * last writes files to a temporary folder and loads them through Engine::Resources, whose content
 * root is shared by the process.
 */
#include "app/core/TrainingData.h"
#include "engine/ui/EngineTypes.h"
#include "app/core/CoreModule.h"
#include "engine/assets/Resources.h"
#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using Model::TrainingData;

TEST(TrainingDataTest, AmountsSumThePhasesTimesTheRepetitions)
{
    TrainingData level;
    level.breath = 4;
    level.exhale = 6;
    level.holdIn = 2.5f;
    level.holdOut = 1.5f;
    level.repetition = 3;
    // (4 + 6 + 2.5 + 1.5) × 3 = 42; the simple amount leaves out the holds, (4 + 6) × 3 = 30.
    EXPECT_FLOAT_EQ(level.GetAmount(), 42);
    EXPECT_FLOAT_EQ(level.GetSimpleAmount(), 30);
    level.holdIn = level.holdOut = 0;
    EXPECT_EQ(level.GetAmount(), level.GetSimpleAmount());
    level.repetition = 0;
    EXPECT_EQ(level.GetAmount(), 0);
}

TEST(TrainingDataTest, AmountSumsInSinglePrecisionInThePhaseOrder)
{
    // As floats 0.1 = 0.100000001490, 0.7 = 0.699999988079, 1.7 = 1.700000047684.
    // In single precision, in order: 0.1 + 0.1 = 0.200000003; + 0.7 = 0.899999976;
    // + 1.7 = 2.599999905; × 3 = 7.79999971 (0x1.f33332p+2).
    // The same floats summed in double: 2.600000038743019, × 3 = 7.800000116, which rounds to
    // the float 7.80000019 (0x1.f33334p+2), one step higher.
    TrainingData level;
    level.breath = 0.1f;
    level.exhale = 0.1f;
    level.holdIn = 0.7f;
    level.holdOut = 1.7f;
    level.repetition = 3;
    // Compared exactly, since EXPECT_FLOAT_EQ tolerates 4 units in the last place and would accept
    // both neighbouring values.
    EXPECT_EQ(level.GetAmount(), 0x1.f33332p+2f);
    EXPECT_NE(level.GetAmount(), 0x1.f33334p+2f);
}

TEST(TrainingDataTest, NewAssetHasThreeEmptyRewardRowsInRatingOrder)
{
    TrainingData level;
    // ASSERT, because the loop below indexes three rows.
    ASSERT_EQ(level.Rewards().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(level.Rewards()[i].value, 0);
        EXPECT_EQ(int(level.Rewards()[i].state), i);
    }
}

TEST(TrainingDataTest, PhaseViewSkipsBothHolds)
{
    TrainingData level;
    level.breath = 4;
    level.exhale = 5;
    level.holdIn = 3;
    level.holdOut = 2;
    Model::PhaseBreathData phase(level);
    EXPECT_EQ(phase.Breath(), 4);
    EXPECT_EQ(phase.Exhale(), 5);
    // The level itself has holds of 3 and 2; the view must report zero for both.
    EXPECT_EQ(phase.HoldIn(), 0);
    EXPECT_EQ(phase.HoldOut(), 0);
}

TEST(TrainingDataTest, LoadsFromADataAssetWithLinkedSettings)
{
    Testing::TemporaryFolder folder("kelvara-trainingdata");
    auto root = folder.path;
    std::filesystem::create_directories(root / "Trainings");
    // Each temporary stream closes at the end of its statement, so the file is complete before it
    // is loaded.
    std::ofstream(root / "Trainings" / "Pause01.json") << R"({"type": "ControlPause", "time": 30, "state": "Good"})";
    std::ofstream(root / "Trainings" / "Level01.json") << R"({"type": "TrainingData", "breath": 4, "exhale": 4, "repetition": 5, "level": 1,
        "controlPause": "Trainings/Pause01", "rewards": [{"value": 3, "state": "Easy"}]})";
    // Types are registered before loading, because the files name their class in "type".
    Engine::RegisterEngineTypes();
    CoreModule::RegisterTypes();
    Engine::Resources::SetContentRoot(root);
    auto levels = Engine::Resources::LoadAll<TrainingData>("Trainings");
    // Both files lie in the folder, but only Level01 is a TrainingData; the ControlPause is
    // reached through its link, a path without the extension.
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0]->Level(), 1);
    ASSERT_NE(levels[0]->ControlPause(), nullptr);
    EXPECT_EQ(levels[0]->ControlPause()->State(), Core::ControlPauseState::Good);
    // The single row in the file takes the place of the three default ones.
    EXPECT_EQ(levels[0]->Rewards().size(), 1u);
    EXPECT_EQ(levels[0]->MouseBreathData(), nullptr);
    // Puts the shared root back so that later tests do not look in the temporary folder.
    Engine::Resources::SetContentRoot("content");
}
