/*
 * Checks the open-ended control pause: the clock counts up, and pausing ends the test, grades the
 * time held, saves it as a diagram record and returns the page to zero. SetUp loads the page with
 * two levels, so that a test can switch from one to the other. The grade uses whole seconds while
 * the record keeps the exact value.
 */
#include "app/timed/ControlPause.h"

#include "tests/timed/TimedPageScene.h"

#include <cmath>

namespace TimedTest {

using Controller::Save::SaveDiagramController;

class ControlPauseTest : public TimedPageScene {
protected:
    void SetUp() override
    {
        TimedPageScene::SetUp();
        AddLevel(1);
        AddLevel(2);
        Load("ControlPause");
        page = &Get<Controller::ControlPause>("Page");
    }

    Controller::ControlPause* page = nullptr;
};

// The fraction is dropped before the bands are compared: 10.9 counts as 10 and stays in band 1,
// while 11 opens band 2. From there each band spans 15 s (11 to 25, 26 to 40, up to 101 to 115),
// and 116 or more is band 9.
TEST_F(ControlPauseTest, GradesWholeSecondsIntoNineBandsClosedAtTheirUpperBound)
{
    struct Case {
        float seconds;
        int band;
    };
    for (auto [seconds, band] : { Case { 0, 1 }, { 0.4f, 1 }, { 10.0f, 1 }, { 10.9f, 1 }, { 11.0f, 2 }, { 25.9f, 2 }, { 26, 3 }, { 40, 3 },
             { 41, 4 }, { 55, 4 }, { 56, 5 }, { 70, 5 }, { 71, 6 }, { 85, 6 }, { 86, 7 }, { 100, 7 }, { 101, 8 }, { 115.99f, 8 },
             { 116.0f, 9 }, { 600, 9 } }) {
        EXPECT_EQ(Controller::ControlPause::FindResult(seconds), band) << seconds;
        EXPECT_EQ(page->GetResult(seconds), "Grade" + std::to_string(band)) << seconds;
    }
}

TEST_F(ControlPauseTest, StartsIdleWithTheTitleAtZero)
{
    EXPECT_EQ(Title(), "Title");
    EXPECT_EQ(Clock(), "00:00");
    EXPECT_EQ(Ring(), 0);
    EXPECT_FALSE(page->IsRunning());
}

TEST_F(ControlPauseTest, PauseAfterThirtySecondsGradesStoresTheUnroundedSecondsAndReturnsToZero)
{
    Play();
    Step(1800);
    // Read before the pause, because pausing sets the clock back to 0. 1800 frames of 1/60 s make
    // about 30 s, which lies in band 3.
    float measured = ClockManager().AmountTime();
    ASSERT_NEAR(measured, 30, 0.05);
    ASSERT_TRUE(ClockManager().IsRunning());
    PressPause();

    EXPECT_EQ(Result(), "Grade3");
    EXPECT_TRUE(ResultOpen());
    EXPECT_EQ(Clock(), "00:00");
    EXPECT_EQ(Ring(), 0);
    EXPECT_FALSE(ClockManager().IsRunning());
    ASSERT_EQ(SaveDiagramController::List->size(), 1u);
    EXPECT_EQ(SaveDiagramController::List->back().name, "Grade3");
    EXPECT_EQ(SaveDiagramController::List->back().value, measured);
    // Pending writes have to be finished before the files in the folder are counted.
    StoreTest::StoreSandbox::FinishWrites();
    EXPECT_EQ(StoreTest::StoreSandbox::FileNames(sandbox.Folder("Diagram")).size(), 1u);

    // A new measurement starts from 0.
    Play();
    Step(60);
    EXPECT_NEAR(ClockManager().AmountTime(), 1, 0.05);
}

TEST_F(ControlPauseTest, AHoldOfFourTenthsIsStoredUnrounded)
{
    Play();
    // Sets the clock directly, as summed frame times would not give exactly 0.4 for the equality
    // check below.
    ClockManager().SetAmountTime(0.4f);
    PressPause();
    ASSERT_EQ(SaveDiagramController::List->size(), 1u);
    EXPECT_EQ(SaveDiagramController::List->back().value, 0.4f);
    EXPECT_EQ(SaveDiagramController::List->back().name, "Grade1");
}

TEST_F(ControlPauseTest, RingFillsOncePerMinuteForTwoMinutesThenStaysFull)
{
    struct Case {
        float seconds;
        float fill;
    };
    // 45 s fills 45 / 60 = 0.75, and 90 s is halfway through the second minute, so 0.5. At 60 and
    // 120 the ring is full, not empty. The last case leaves it full, which the check below zero
    // relies on.
    for (auto [seconds, fill] : { Case { 45, 0.75f }, { 60, 1.0f }, { 90, 0.5f }, { 120, 1.0f }, { 150, 1.0f } }) {
        ClockManager().updateTime.Invoke(seconds);
        EXPECT_NEAR(Ring(), fill, 1e-6) << seconds;
    }
    // A clock below zero leaves the ring as it is.
    ClockManager().updateTime.Invoke(-1);
    EXPECT_EQ(Ring(), 1.0f);
}

TEST_F(ControlPauseTest, AskingWhetherItRunsEndsARunningTestOnce)
{
    Play();
    Step(120);
    // The first call ends the test just as the pause button does, record included; the second
    // finds nothing running and must not save again.
    EXPECT_TRUE(page->IsRunning());
    EXPECT_TRUE(ResultOpen());
    EXPECT_EQ(ShownButton(), "play");
    EXPECT_EQ(SaveDiagramController::List->size(), 1u);
    EXPECT_FALSE(page->IsRunning());
    EXPECT_EQ(SaveDiagramController::List->size(), 1u);
}

TEST_F(ControlPauseTest, ANewLevelRefreshesTitleClockAndRingOnly)
{
    // Puts the ring at half, so that its return to 0 shows.
    ClockManager().updateTime.Invoke(30);
    page->SetActiveTraining(&Record(1));
    EXPECT_EQ(page->ActiveTraining(), &Record(1));
    EXPECT_EQ(Title(), "Title");
    EXPECT_EQ(Clock(), "00:00");
    EXPECT_EQ(Ring(), 0);
    EXPECT_TRUE(SaveDiagramController::List->empty());
}

}
