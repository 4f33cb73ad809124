/*
 * Runs the control pause page that counts down a level's own time and shows the grade stored with
 * it, saving no diagram record. Each test adds a level, loads the page and then drives it by
 * buttons and frames or by raising the clock's update event directly.
 */
#include "app/timed/ControlPauseController.h"

#include "tests/timed/TimedPageScene.h"

namespace TimedTest {

using Controller::Save::SaveDiagramController;

class ControlPauseControllerTest : public TimedPageScene {
protected:
    Controller::ControlPauseController& Page() { return Get<Controller::ControlPauseController>("Page"); }
};

TEST_F(ControlPauseControllerTest, CountsDownTheLevelsTimeAndShowsItsStoredGrade)
{
    AddLevel(1, 20);
    Load("ControlPauseController");
    EXPECT_EQ(Title(), "Контрольная пауза # 1");
    EXPECT_EQ(Clock(), "00:20");

    // With 5 of 20 s left the ring shows the share gone by: 1 - 5 / 20 = 0.75.
    ClockManager().updateTime.Invoke(5);
    EXPECT_NEAR(Ring(), 0.75f, 1e-6);

    Play();
    // One second more than the level's 20, to cover rounding in the frame times.
    Step(21 * 60);
    EXPECT_EQ(Result(), "VeryGood");
    EXPECT_TRUE(ResultOpen());
    EXPECT_EQ(Clock(), "00:20");
    EXPECT_EQ(Ring(), 0);
    EXPECT_EQ(ShownButton(), "play");
    EXPECT_TRUE(SaveDiagramController::List->empty());
}

TEST_F(ControlPauseControllerTest, PauseAndTheRunningQueryHoldTheClock)
{
    AddLevel(1, 20);
    Load("ControlPauseController");
    Play();
    Step(60);
    PressPause();
    float held = ClockManager().AmountTime();
    Step(60);
    EXPECT_EQ(ClockManager().AmountTime(), held);
    Play();
    Step(60);
    // Asking changes the state: the first call pauses the clock and answers true, the second finds
    // it paused and answers false.
    EXPECT_TRUE(Page().IsRunning());
    EXPECT_FALSE(ClockManager().IsRunning());
    EXPECT_FALSE(ResultOpen());
    EXPECT_FALSE(Page().IsRunning());
}

TEST_F(ControlPauseControllerTest, ALevelWithoutControlPauseDataDoesNotRunAndSaysSoOnce)
{
    AddLevel(1, -1);
    Load("ControlPauseController");
    EXPECT_FALSE(Page().HasLength());
    EXPECT_EQ(Title(), "Контрольная пауза недоступна на уровне 1");
    Play();
    Step(120);
    EXPECT_FALSE(ClockManager().IsRunning());
    EXPECT_FALSE(ResultOpen());
    EXPECT_EQ(Clock(), "00:00");
    Page().Reset();
    // Loading, playing and resetting may each meet the absent data, yet the log gets one line.
    EXPECT_EQ(sandbox.LinesContaining("has no control pause data").size(), 1u);
}

}
