/*
 * Runs the breathing page that counts down a level's length, ends with one fixed result and saves
 * no record. Pausing holds the time instead of ending the run, and the ring shows the share of the
 * length gone by. The last tests cover levels whose data is absent or zero.
 */
#include "app/timed/MouseBreath.h"

#include "tests/timed/TimedPageScene.h"

#include <cmath>

namespace TimedTest {

using Controller::Save::SaveDiagramController;

class MouseBreathTest : public TimedPageScene {
protected:
    Controller::MouseBreath& Page() { return Get<Controller::MouseBreath>("Page"); }
};

TEST_F(MouseBreathTest, CountsDownTheLevelsLengthAndEndsWithItsOneResult)
{
    AddLevel(1, 20, 60);
    Load("MouseBreath");
    EXPECT_EQ(Title(), "Title");
    EXPECT_EQ(Clock(), "01:00");

    // 45 of 60 s are left, so 1 - 45 / 60 = 0.25 of the ring is filled.
    ClockManager().updateTime.Invoke(45);
    EXPECT_NEAR(Ring(), 0.25f, 1e-6);

    Play();
    Step(61 * 60);
    EXPECT_EQ(Result(), "Very Good");
    EXPECT_TRUE(ResultOpen());
    EXPECT_EQ(Clock(), "01:00");
    EXPECT_EQ(Ring(), 0);
    EXPECT_FALSE(ClockManager().IsRunning());
    EXPECT_EQ(ShownButton(), "play");
    EXPECT_TRUE(SaveDiagramController::List->empty());
}

TEST_F(MouseBreathTest, PauseHoldsClockAndRingAndPlayResumes)
{
    AddLevel(1, 20, 60);
    Load("MouseBreath");
    Play();
    Step(600);
    PressPause();
    float held = ClockManager().AmountTime();
    float ring = Ring();
    Step(120);
    EXPECT_EQ(ClockManager().AmountTime(), held);
    EXPECT_EQ(Ring(), ring);
    EXPECT_FALSE(ResultOpen());
    Play();
    Step(60);
    // The clock counts down, so one more second of frames takes 1 from the held value.
    EXPECT_NEAR(ClockManager().AmountTime(), held - 1, 0.05);
}

TEST_F(MouseBreathTest, AskingWhetherItRunsHoldsARunningClock)
{
    AddLevel(1, 20, 60);
    Load("MouseBreath");
    Play();
    Step(60);
    // The question itself pauses the page, without opening the result, so a second one answers
    // false.
    EXPECT_TRUE(Page().IsRunning());
    EXPECT_FALSE(ClockManager().IsRunning());
    EXPECT_FALSE(ResultOpen());
    EXPECT_EQ(ShownButton(), "play");
    EXPECT_FALSE(Page().IsRunning());
}

TEST_F(MouseBreathTest, ALevelWithoutMouthBreathDataFillsAgainstItsInhaleLength)
{
    // The -1 leaves the data out and the length falls back to the inhale's 8 s; with 2 s left the
    // ring shows 1 - 2 / 8 = 0.75.
    AddLevel(1, 20, -1, 8);
    Load("MouseBreath");
    EXPECT_EQ(Page().Length(), 8);
    EXPECT_EQ(Clock(), "00:08");
    ClockManager().updateTime.Invoke(2);
    EXPECT_NEAR(Ring(), 0.75f, 1e-6);
}

TEST_F(MouseBreathTest, AZeroLengthShowsTheRingFull)
{
    // A length of 0 would make the share 0 / 0, which is not a number, so the page has to treat it
    // as complete.
    AddLevel(1, 20, 0);
    Load("MouseBreath");
    ClockManager().updateTime.Invoke(0);
    EXPECT_EQ(Ring(), 1.0f);
    EXPECT_FALSE(std::isnan(Ring()));
}

}
