/*
 * Checks the list of today's trainings and the clock that CurrentTrainingController keeps beside
 * the breathing page. Tests add a level, load the page and then call the checklist's methods
 * directly or play a training to its end. Row ticks follow the profile's training count, while the
 * clock's full time follows the kind of training and the selected level.
 */
#include "tests/training/TrainingPageScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::CountDown;

namespace {

using Strings = std::vector<std::string>;

class CurrentTrainingControllerTest : public TrainingTest::TrainingPageScene { };

}

// A plus sign marks a ticked row. The number of rows stays at three even for a count of 4, where
// all of them are ticked.
TEST_F(CurrentTrainingControllerTest, ThreeNumberedRowsAreTickedForTodaysTrainings)
{
    struct Case {
        int today;
        Strings rows;
    };
    AddLevel(1, 1, 1, 1, 1, 1);
    for (const Case& c : { Case { 0, { "1", "2", "3" } }, Case { 1, { "1+", "2", "3" } }, Case { 2, { "1+", "2+", "3" } },
             Case { 3, { "1+", "2+", "3+" } }, Case { 4, { "1+", "2+", "3+" } } }) {
        SCOPED_TRACE(c.today);
        Load("SimpleBreath", c.today);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(Checklist().items.size(), 3u);
        // A rebuild with the same count gives the same rows.
        Checklist().Initialization(CountDown::Breath, Record(0));
        Step();
        EXPECT_EQ(Rows(), c.rows);
        // Each case loads its own page, so the old tree is removed first; otherwise the lookups
        // could meet two pages.
        scene.Destroy(**scene.Find("Root"));
        loop.Step(TrainingTest::FRAME);
    }
}

TEST_F(CurrentTrainingControllerTest, CheckTicksTheNextRowOnceTheFinishedTrainingIsCounted)
{
    AddLevel(1, 1, 1, 1, 1, 1);
    Load("SimpleBreath", 0);
    auto& profile = *Controller::Save::SaveUserController::Model;
    // The count has to be raised before Check, which reads it from the profile and does not raise
    // it: the second call below changes nothing.
    profile.trainingCount = 1;
    Checklist().Check();
    EXPECT_EQ(Rows(), (Strings { "1+", "2", "3" }));
    Checklist().Check();
    EXPECT_EQ(Rows(), (Strings { "1+", "2", "3" }));
    // A jump past the number of rows ticks both remaining rows in one call and stops at the third.
    profile.trainingCount = 5;
    Checklist().Check();
    EXPECT_EQ(Rows(), (Strings { "1+", "2+", "3+" }));
}

// The level lasts (4 + 2 + 6 + 3) × 5 = 75 s, or "01:15". Without the holds it is (4 + 6) × 5 = 50
// s.
TEST_F(CurrentTrainingControllerTest, ClockTakesTheKindsFullTimeAndKeepsItsRunningState)
{
    auto& level = AddLevel(1, 4, 2, 6, 3, 5);
    Load();
    auto& clock = ClockManager();
    EXPECT_EQ(clock.AmountTime(), level.GetAmount());
    EXPECT_EQ(Clock(), "01:15");

    Checklist().Run();
    EXPECT_TRUE(clock.IsRunning());
    Step(60);
    EXPECT_EQ(Clock(), "01:14");
    Checklist().Initialization(CountDown::PhaseBreath, Record(0));
    // Changing the kind replaces the time but leaves a running clock running; Stop below likewise
    // leaves a paused one paused.
    EXPECT_TRUE(clock.IsRunning());
    EXPECT_EQ(clock.AmountTime(), level.GetSimpleAmount());
    EXPECT_EQ(Clock(), "00:50");
    Checklist().Pause();
    EXPECT_FALSE(clock.IsRunning());
    Checklist().Stop(CountDown::WalkBreath, Record(0));
    EXPECT_FALSE(clock.IsRunning());
    EXPECT_EQ(clock.AmountTime(), level.GetAmount());
}

// A phase completes one step after its time falls below zero, so the eight phases together take
// some frames longer than the 4 s on the clock. The clock therefore passes zero while the last
// hold still runs.
TEST_F(CurrentTrainingControllerTest, ClockReachesZeroBeforeTheLastPhaseEndsAndStaysThereUntilTheReset)
{
    auto& level = AddLevel(1, 0.5f, 0.5f, 0.5f, 0.5f, 2);
    Load();
    Play();
    bool belowZeroWhileRunning = false;
    ASSERT_TRUE(RunUntil([&] {
        if (ClockManager().AmountTime() < 0 && SectorOf(Core::SectorType::HoldOut).IsRun()) {
            belowZeroWhileRunning = true;
            EXPECT_EQ(Clock(), "00:00");
        }
        return Dialog().isOpen;
    }));
    EXPECT_TRUE(belowZeroWhileRunning);
    // When the dialog is seen open, the clock has already been reset to the full time.
    EXPECT_EQ(ClockManager().AmountTime(), level.GetAmount());
    EXPECT_EQ(Clock(), "00:04");
}
