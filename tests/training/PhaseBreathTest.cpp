/*
 * Tests the page kind that leaves out both holds: they get length 0 whatever the level says, yet
 * the sectors still run in turn. Each test adds levels with non-zero holds, loads the page, plays
 * it through the base fixture and checks captions, sounds, the clock and the credited time.
 */
#include "tests/training/TrainingPageScene.h"

#include "app/training/PhaseBreath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::CountDown;
using Core::SectorType;

namespace {

using Strings = std::vector<std::string>;

class PhaseBreathTest : public TrainingTest::TrainingPageScene { };

}

TEST_F(PhaseBreathTest, HoldsPassSilentlyInAboutTwoFramesWhileTheInhaleAndExhaleCaptionsAlternate)
{
    // Holds of 2 and 3 seconds in the level make the zero counters below meaningful.
    auto& level = AddLevel(3, 0.5f, 2, 0.75f, 3, 2);
    Load("PhaseBreath");
    EXPECT_EQ(page->Type(), CountDown::PhaseBreath);
    EXPECT_EQ(Counter(SectorType::HoldIn), "0");
    EXPECT_EQ(Counter(SectorType::HoldOut), "0");
    // (0.5 + 0.75) × 2 = 2.5 s, holds left out.
    EXPECT_EQ(ClockManager().AmountTime(), level.GetSimpleAmount());
    EXPECT_EQ(Caption(), "Level #3");

    Play();
    int holdInFrames = 0;
    int holdOutFrames = 0;
    ASSERT_TRUE(RunUntil([&] {
        // Each check adds 1 while the hold is running, so the sums count frame ends.
        holdInFrames += SectorOf(SectorType::HoldIn).IsRun();
        holdOutFrames += SectorOf(SectorType::HoldOut).IsRun();
        return Dialog().isOpen;
    }));
    // Two holds of each kind; each stays running through one or two frame ends.
    EXPECT_GE(holdInFrames, 2);
    // Two repetitions at one or two frames each give 2 to 4.
    EXPECT_LE(holdInFrames, 4);
    EXPECT_GE(holdOutFrames, 2);
    EXPECT_LE(holdOutFrames, 4);
    EXPECT_EQ(captions, (Strings { "Breathe in", "Breathe out", "Breathe in", "Breathe out", "Paused" }));
    // Four full phases give three entries each, which makes 12. The last two belong to the inhale
    // that the end of the training cuts off.
    EXPECT_EQ(Played(), (Strings { "sounds/chimes/breath", "sounds/chimes/breath", "sounds/chimes/breath", "sounds/chimes/exhale", "sounds/chimes/exhale", "sounds/chimes/exhale", "sounds/chimes/breath", "sounds/chimes/breath", "sounds/chimes/breath", "sounds/chimes/exhale", "sounds/chimes/exhale", "sounds/chimes/exhale", "sounds/chimes/breath", "sounds/chimes/breath" }));
    // The credited time is the planned 2.5 s, without the holds and the few frames they took.
    EXPECT_EQ(TotalTime(), level.GetSimpleAmount());
    // The reset after the training keeps both holds at 0 as well.
    EXPECT_EQ(SectorOf(SectorType::HoldIn).AmountTime(), 0.0f);
    EXPECT_EQ(SectorOf(SectorType::HoldOut).AmountTime(), 0.0f);
    EXPECT_EQ(ClockManager().AmountTime(), level.GetSimpleAmount());
}

TEST_F(PhaseBreathTest, SelectingALevelWhilePausedInTheExhaleNeedsNoConfirmationAndKeepsTheHoldsAtZero)
{
    AddLevel(1, 0.5f, 1, 2, 1, 3);
    AddLevel(2, 3, 4, 5, 6, 3);
    Load("PhaseBreath");
    Play();
    ASSERT_TRUE(RunUntil([&] { return SectorOf(SectorType::Exhale).IsRun(); }));
    Step(10);
    // The page is paused before the level change, which is why IsRunning answers false below.
    PressPause();
    std::vector<int> raised;
    page->onTrainingCompleted += [&](CountDown kind, const Controller::Save::Training& record) {
        EXPECT_EQ(kind, CountDown::PhaseBreath);
        raised.push_back(record.level);
    };

    EXPECT_FALSE(page->IsRunning());
    page->SetActiveTraining(&Record(1));
    // The event names level 1, which is being left; Record(1) is the second level.
    EXPECT_EQ(raised, (std::vector<int> { 1 }));
    EXPECT_EQ(Caption(), "Level #2");
    // Level 2 has lengths 3, 4, 5 and 6, and the holds of 4 and 6 show as 0.
    EXPECT_EQ(Counter(SectorType::Breath), "3");
    EXPECT_EQ(Counter(SectorType::HoldIn), "0");
    EXPECT_EQ(Counter(SectorType::Exhale), "5");
    EXPECT_EQ(Counter(SectorType::HoldOut), "0");
    // (3 + 5) × 3 = 24 s.
    EXPECT_EQ(Clock(), "00:24");
}
