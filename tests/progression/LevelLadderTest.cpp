// The authored level ladder in content/Trainings, loaded as the application loads it, against the
// rules its design (docs/levels.md) promises a learner.
#include "app/core/CoreModule.h"
#include "app/core/TrainingData.h"
#include "app/progression/ChangeLevelComponent.h"
#include "app/progression/TrainingController.h"
#include "app/store/SaveController.h"
#include "app/store/SaveTrainingController.h"
#include "app/timed/ControlPause.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/ui/EngineTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

using Model::TrainingData;
using State = Model::Reward::RewardState;

constexpr int LEVEL_COUNT = 30;

// Pads the number to two digits, so "Trainings/Level" and 3 give "Trainings/Level03". The result
// is cut at 63 characters, which the short prefixes used here never reach.
std::string Numbered(const char* prefix, int level)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%02d", prefix, level);
    return text;
}

// Returns the value of the first row with this state, or 0 when the level has none, so a missing
// row shows up as a failed comparison with 0.
int RewardOf(const TrainingData& level, State state)
{
    for (auto& reward : level.Rewards()) {
        if (reward.state == state)
            return reward.value;
    }
    return 0;
}

// Adds up one whole breath, so that levels can be compared by total length even if single phases
// trade time with each other.
float Cycle(const Interfaces::IBreath& phases) { return phases.Breath() + phases.HoldIn() + phases.Exhale() + phases.HoldOut(); }

// Rounds up, since a partly needed training is still a whole one: a need of 100 at 15 per training
// gives (100 + 14) / 15 = 7. Experience already carried is taken off first, so a need of 20 with 5
// carried at 4 gives 18 / 4 = 4. The Normal reward must not be 0, as it is the divisor.
int TrainingsAtNormal(const TrainingData& level, int carried = 0)
{
    int normal = RewardOf(level, State::Normal);
    return (level.ExperienceNeed() - carried + normal - 1) / normal;
}

// The catalogue is loaded once for the suite and kept in static members, so the tests share the
// same level objects and must only read them.
class LevelLadderTest : public testing::Test {
protected:
    // The types are registered and the content root is set before the catalogue is loaded. If the
    // environment variable is missing, the assertion leaves this function early and the level list
    // stays empty, which SetUp() then reports for each test.
    static void SetUpTestSuite()
    {
        const char* source = std::getenv("KELVARA_SOURCE_DIR");
        ASSERT_NE(source, nullptr) << "KELVARA_SOURCE_DIR names the source tree";
        content = std::filesystem::path(source) / "content";
        Engine::RegisterEngineTypes();
        CoreModule::RegisterTypes();
        Engine::Resources::SetContentRoot(content);
        // The loader leaves out a file it cannot read, logging why; any such line is a fault here.
        int sink = Engine::Log::AddSink([](Engine::LogLevel level, std::string_view line) {
            if (level != Engine::LogLevel::Info)
                problems.emplace_back(line);
        });
        levels = Controller::Save::SaveController::LoadCatalogue();
        // The sink is removed once loading ends, so problems holds only what the loader itself
        // logged.
        Engine::Log::RemoveSink(sink);
    }

    // The content root is set through a static call and would outlast this suite, so it goes back
    // to the relative folder.
    static void TearDownTestSuite() { Engine::Resources::SetContentRoot("content"); }

    // Guards the fixed indexing in the tests, such as levels[29] or levels.front(), against a
    // short list.
    void SetUp() override { ASSERT_EQ(levels.size(), std::size_t(LEVEL_COUNT)); }

    static inline std::filesystem::path content;
    static inline std::vector<const TrainingData*> levels;
    static inline std::vector<std::string> problems;
};

TEST_F(LevelLadderTest, EveryFileLoadsAndTheLevelsAreChainedOneToThirty)
{
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        const TrainingData& level = *levels[std::size_t(i)];
        EXPECT_EQ(level.Level(), i + 1) << level.Path();
        EXPECT_EQ(level.Path(), Numbered("Trainings/Level", i + 1));
        // Compares addresses, not contents: the link to the previous level has to lead to the very
        // object held in the catalogue, not to a second copy of it.
        EXPECT_EQ(level.Previous(), i == 0 ? nullptr : levels[std::size_t(i) - 1]) << level.Path();
        ASSERT_NE(level.StudyData(), nullptr) << level.Path();
        EXPECT_EQ(level.StudyData()->Path(), Numbered("study/Study", i + 1));
        // Later tests dereference the control pause of each level without a check of their own.
        ASSERT_NE(level.ControlPause(), nullptr) << level.Path();
    }
}

// Looks in the other direction from the test above: it starts from the files on disk and finds
// those that no level points to.
TEST_F(LevelLadderTest, EverySettingsFileBelongsToALevel)
{
    std::set<std::string> referenced;
    for (auto* level : levels) {
        // The element type is spelled out because the four pointers have different types and only
        // share the asset base. A level without one of the exercises gives a null pointer, which
        // is skipped.
        for (const Engine::Asset* asset : std::initializer_list<const Engine::Asset*> {
                 level->ControlPause(), level->WalkBreathData(), level->MouseBreathData(), level->PushUpBreathData() }) {
            if (asset)
                referenced.insert(asset->Path());
        }
    }
    // stem() drops the extension, since asset paths are kept without it. Subfolders are not
    // searched, so a folder placed here would itself count as an unknown entry.
    for (auto& entry : std::filesystem::directory_iterator(content / "Trainings" / "Settings"))
        EXPECT_TRUE(referenced.contains("Trainings/Settings/" + entry.path().stem().string())) << entry.path() << " belongs to no level";
}

// The gate refuses an exercise exactly on the levels below the one its information text names.
TEST_F(LevelLadderTest, ExercisesOpenFromTheLevelsTheGateNames)
{
    using Core::CountDown;
    for (CountDown kind : { CountDown::WalkBreath, CountDown::MouseBreath, CountDown::PushUpBreath }) {
        int from = Controller::ChangeLevelComponent::AvailableFrom(kind);
        // Keeps from - 2 below a valid index. With from = 6, the opening level is levels[5] and
        // the one before it is levels[4].
        ASSERT_GT(from, 1);
        for (auto* level : levels) {
            auto record = Controller::Save::SaveTrainingController::CreateTraining(*level);
            // The gate answers true for a refusal, so the expected value is true below the opening
            // level and false from there on.
            EXPECT_EQ(Controller::ChangeLevelComponent::IsSwitchEnabled(kind, &record), level->Level() < from)
                << "kind " << int(kind) << ", level " << level->Level();
        }
        // The new exercise starts on the rhythm of the level before: only a repetition is added.
        const TrainingData& opening = *levels[std::size_t(from) - 1];
        const TrainingData& before = *levels[std::size_t(from) - 2];
        EXPECT_EQ(opening.Breath(), before.Breath()) << "level " << from;
        EXPECT_EQ(opening.HoldIn(), before.HoldIn()) << "level " << from;
        EXPECT_EQ(opening.Exhale(), before.Exhale()) << "level " << from;
        EXPECT_EQ(opening.HoldOut(), before.HoldOut()) << "level " << from;
        EXPECT_EQ(opening.Repetition(), before.Repetition() + 1) << "level " << from;
    }
    // The control pause has no opening level, so it must be accepted from level 1 onwards.
    for (auto* level : levels) {
        auto record = Controller::Save::SaveTrainingController::CreateTraining(*level);
        EXPECT_FALSE(Controller::ChangeLevelComponent::IsSwitchEnabled(CountDown::ControlPause, &record)) << "level " << level->Level();
    }
}

// Each level changes one or two things by one step, nothing ever gets shorter, and a training
// grows by less than a minute.
TEST_F(LevelLadderTest, TrainingsGrowOneStepAtATime)
{
    for (std::size_t i = 1; i < levels.size(); ++i) {
        const TrainingData& before = *levels[i - 1];
        const TrainingData& level = *levels[i];
        SCOPED_TRACE("level " + std::to_string(level.Level()));
        // Each entry is the growth of one value since the level before. Longer exhale by 1 and one
        // more repetition give { 0, 0, 1, 0, 1 }, which is two changes and passes.
        const float steps[] = {
            level.Breath() - before.Breath(),
            level.HoldIn() - before.HoldIn(),
            level.Exhale() - before.Exhale(),
            level.HoldOut() - before.HoldOut(),
            float(level.Repetition() - before.Repetition()),
        };
        int changes = 0;
        for (float step : steps) {
            // The exact comparison also rejects a shrinking value and a fraction such as 0.5, so
            // the timings have to move in whole steps.
            EXPECT_TRUE(step == 0 || step == 1) << "a step of " << step;
            changes += step != 0;
        }
        EXPECT_GE(changes, 1);
        EXPECT_LE(changes, 2);
        EXPECT_LT(level.GetAmount() - before.GetAmount(), 60);
        // On the level that introduces an exercise there is no earlier rhythm to compare with, so
        // the check begins one level later.
        if (level.WalkBreathData() && before.WalkBreathData()) {
            EXPECT_GE(Cycle(*level.WalkBreathData()), Cycle(*before.WalkBreathData()));
        }
        if (level.PushUpBreathData() && before.PushUpBreathData()) {
            EXPECT_GE(Cycle(*level.PushUpBreathData()), Cycle(*before.PushUpBreathData()));
        }
        if (level.MouseBreathData() && before.MouseBreathData()) {
            // Unlike the walking and push-up cycles, which may stay equal, this time has to grow
            // on each level.
            EXPECT_GT(level.MouseBreathData()->Time(), before.MouseBreathData()->Time());
        }
        EXPECT_GE(level.ControlPause()->Time(), before.ControlPause()->Time());
    }
}

// These bounds tie the phases to each other. With a breath of 4, the exhale may last 4 to 8 and
// the hold after breathing in 2 to 6, while the hold after breathing out may be no longer than the
// one before it.
TEST_F(LevelLadderTest, HoldsStayWithinTheBreathAndTheControlPause)
{
    for (auto* level : levels) {
        SCOPED_TRACE("level " + std::to_string(level->Level()));
        EXPECT_GT(level->Breath(), 0);
        EXPECT_GT(level->HoldOut(), 0);
        EXPECT_LE(level->HoldOut(), level->HoldIn());
        EXPECT_LE(std::abs(level->HoldIn() - level->Breath()), 2);
        EXPECT_GE(level->Exhale(), level->Breath());
        EXPECT_LE(level->Exhale(), 2 * level->Breath());
        const Model::ControlPause& pause = *level->ControlPause();
        // A pause target of 20 allows a hold of 6, since 18 fits, but not 7, which would need 21.
        EXPECT_LE(3 * level->HoldOut(), float(pause.Time()));
        // The stored grade is the band the control pause test gives the target.
        EXPECT_EQ(int(pause.State()), Controller::ControlPause::FindResult(float(pause.Time())));
    }
}

// Needs rise, rewards never fall, and a level takes a few days of two or three Normal trainings;
// the first level stays above the one-time grants, so a new profile starts on an open level 1.
TEST_F(LevelLadderTest, ALevelTakesAFewDaysOfTrainings)
{
    const auto& grants = Controller::TrainingController::START_GRANTS;
    int granted = std::accumulate(grants.begin(), grants.end(), 0);
    EXPECT_GT(levels.front()->ExperienceNeed(), granted);
    // Counts what is left of level 1 once the grants are taken off, so at least one training must
    // remain to be done.
    EXPECT_GE(TrainingsAtNormal(*levels.front(), granted), 1);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const TrainingData& level = *levels[i];
        SCOPED_TRACE("level " + std::to_string(level.Level()));
        ASSERT_EQ(level.Rewards().size(), 3u);
        // The position of a reward row has to match the number of its state, so reordering the
        // rows in a file fails here even when the values are right.
        for (int rating = 0; rating < 3; ++rating)
            EXPECT_EQ(int(level.Rewards()[std::size_t(rating)].state), rating);
        EXPECT_LT(RewardOf(level, State::Easy), RewardOf(level, State::Normal));
        EXPECT_LT(RewardOf(level, State::Normal), RewardOf(level, State::Hard));
        EXPECT_GT(RewardOf(level, State::Easy), 0);
        // Level 1 has no level before it and is left out of the range of trainings below, as the
        // grants shorten it.
        if (i == 0)
            continue;
        const TrainingData& before = *levels[i - 1];
        EXPECT_GT(level.ExperienceNeed(), before.ExperienceNeed());
        for (State state : { State::Easy, State::Normal, State::Hard })
            EXPECT_GE(RewardOf(level, state), RewardOf(before, state));
        // Two to four days at two or three trainings a day.
        int trainings = TrainingsAtNormal(level);
        // Two days of three trainings make 6, four days of two make 8.
        EXPECT_GE(trainings, 6);
        EXPECT_LE(trainings, 8);
        // Level 2 is not compared with level 1, whose count is not held to the same range.
        if (i > 1) {
            EXPECT_GE(trainings, TrainingsAtNormal(before));
        }
    }
}

}
