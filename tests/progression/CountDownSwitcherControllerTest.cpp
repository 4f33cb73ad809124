/*
 * Checks how exercise tabs and level taps decide which page is current. A test loads the shared
 * scene, calls Select() with a kind as a tab would, then compares the page flags, the dialogs and
 * the recorded calls. Select() first passes the gate, which looks at the selected level's data,
 * then asks the pages whether one is running, and then either switches and resets them or opens a
 * confirmation. Level taps go through the same gate with the kind of the current page, so both
 * directions are covered.
 */
#include "tests/progression/ProgressionScene.h"

namespace ProgressionTest {

using Core::CountDown;

// Levels 1 and 3 have walking data and level 2 has none, so moving between them changes the gate's
// answer for WalkBreath.
class CountDownSwitcherControllerTest : public ProgressionScene {
protected:
    void SetUp() override
    {
        ProgressionScene::SetUp();
        AddLevel(1, 10, true);
        AddLevel(2, 20, false);
        AddLevel(3, 30, true);
        // Marks the start grants as made, so the first frame adds no experience and levels 2 and 3
        // stay locked.
        Profile(0);
    }

    // Call after Load(): the flags go straight into the records, and UpdateLevel() then brings the
    // rows in line with them.
    void OpenAll()
    {
        for (int index : { 1, 2 })
            Record(index).isOpen = true;
        Ladder().UpdateLevel();
    }
};

TEST_F(CountDownSwitcherControllerTest, StartsOnTheSimplePageShownAlone)
{
    Load();
    EXPECT_EQ(Switcher().List().size(), 3u);
    EXPECT_EQ(Switcher().CurrentPage(), &Page("Simple"));
    EXPECT_TRUE(Page("Simple").shown);
    EXPECT_FALSE(Page("Control").shown);
    EXPECT_FALSE(Page("Walk").shown);
}

TEST_F(CountDownSwitcherControllerTest, ATabWhileNothingRunsSwitchesAndResetsEveryPage)
{
    Load();
    Switcher().Select(int(CountDown::WalkBreath));
    // All three pages are asked before the first reset, so a running page can stop the switch
    // while nothing has changed yet.
    EXPECT_EQ(Calls(), (std::vector<std::string> { "Simple running?", "Control running?", "Walk running?", "Simple reset", "Control reset", "Walk reset" }));
    EXPECT_TRUE(Page("Walk").shown);
    EXPECT_FALSE(Page("Simple").shown);
    EXPECT_EQ(Switcher().CurrentPage(), &Page("Walk"));

    // The tab of the page already shown still resets every page.
    Calls().clear();
    Switcher().Select(int(CountDown::WalkBreath));
    EXPECT_EQ(Calls().size(), 6u);
}

TEST_F(CountDownSwitcherControllerTest, ATabWhileAPageRunsAsksAndAcceptingSwitches)
{
    Load();
    Page("Simple").running = true;
    Switcher().Select(int(CountDown::ControlPause));
    EXPECT_TRUE(Open("ChangeExerciseConfirm"));
    // The first page answers true, which ends the query, and no page is reset before the dialog is
    // answered.
    EXPECT_EQ(Calls(), (std::vector<std::string> { "Simple running?" }));
    EXPECT_TRUE(Page("Simple").shown);
    Get<Controller::ConfirmationDialog>("ChangeExerciseConfirm").Accept();
    EXPECT_FALSE(Open("ChangeExerciseConfirm"));
    EXPECT_TRUE(Page("Control").shown);
    EXPECT_FALSE(Page("Simple").shown);
}

TEST_F(CountDownSwitcherControllerTest, ADeclinedSwitchMovesTheCurrentPageAndTheNextLevelTapChecksIt)
{
    Load();
    OpenAll();
    // The query inside Select() uses this flag up, so the later Tap(3) finds nothing running and
    // selects without a question.
    Page("Simple").running = true;
    Switcher().Select(int(CountDown::WalkBreath));
    Get<Controller::ConfirmationDialog>("ChangeExerciseConfirm").Decline();
    EXPECT_FALSE(Open("ChangeExerciseConfirm"));
    EXPECT_TRUE(Page("Simple").shown);
    EXPECT_FALSE(Page("Walk").shown);
    EXPECT_EQ(Switcher().CurrentPage(), &Page("Walk"));

    // Level 2 has no walking data: the tap is refused though the simple page is shown.
    Calls().clear();
    Tap(2);
    EXPECT_TRUE(Open("ExerciseInfo"));
    EXPECT_EQ(InfoText(), "Available from level 6");
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Ladder().SelectedLevel(), &Row(1));

    // Level 3 has walking data, so it passes the check against the walking page that level 2
    // failed.
    Tap(3);
    EXPECT_EQ(Ladder().SelectedLevel(), &Row(3));
}

TEST_F(CountDownSwitcherControllerTest, ARefusedKindOpensTheGateAndKeepsThePage)
{
    Load();
    OpenAll();
    // The current page is still Simple, whose kind level 2 passes; the refusal below comes from
    // the walking tab.
    Tap(2);
    ASSERT_EQ(Ladder().SelectedLevel(), &Row(2));
    Calls().clear();
    Switcher().Select(int(CountDown::WalkBreath));
    EXPECT_TRUE(Open("ExerciseInfo"));
    EXPECT_EQ(InfoText(), "Available from level 6");
    EXPECT_EQ(Switcher().CurrentPage(), &Page("Simple"));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(CountDownSwitcherControllerTest, ATabWithoutAPageIsIgnoredAndKeepsTheCurrentPage)
{
    // With push-up data the level passes the gate, so Select() gets as far as looking for a page
    // of this kind.
    levels[0].pushUpBreathData = &pushUpData;
    Load();
    Switcher().Select(int(CountDown::PushUpBreath));
    EXPECT_EQ(Switcher().CurrentPage(), &Page("Simple"));
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(sandbox.LinesContaining("no exercise page of kind 4").size(), 1u);
    // The next gate check still has a page to ask.
    Tap(1);
    EXPECT_EQ(Ladder().SelectedLevel(), &Row(1));
}

class ChangeLevelComponentTest : public CountDownSwitcherControllerTest { };

TEST_F(ChangeLevelComponentTest, GateTextsNameTheLevelOfEachKind)
{
    Load();
    struct Case {
        CountDown kind;
        const char* text;
    };
    // The numbers do not come from the levels made here, which end at 3. Kinds without a number
    // give an empty text, not the bare prefix.
    for (auto [kind, text] : { Case { CountDown::WalkBreath, "Available from level 6" }, { CountDown::MouseBreath, "Available from level 11" },
             { CountDown::PushUpBreath, "Available from level 16" }, { CountDown::ControlPause, "" }, { CountDown::Breath, "" },
             { CountDown::PhaseBreath, "" } })
        EXPECT_EQ(Gate().GetInfoText(kind), text) << int(kind);
}

TEST_F(ChangeLevelComponentTest, AnswersTrueWhenTheLevelLacksTheKind)
{
    Load();
    auto* walkLevel = &Record(0);
    auto* plainLevel = &Record(1);
    // False means the switch may go ahead, true that it is refused.
    EXPECT_FALSE(Gate().IsSwitchEnabled(CountDown::Breath, plainLevel));
    EXPECT_FALSE(Gate().IsSwitchEnabled(CountDown::PhaseBreath, plainLevel));
    EXPECT_FALSE(Gate().IsSwitchEnabled(CountDown::ControlPause, plainLevel));
    EXPECT_FALSE(Gate().IsSwitchEnabled(CountDown::WalkBreath, walkLevel));
    EXPECT_TRUE(Gate().IsSwitchEnabled(CountDown::WalkBreath, plainLevel));
    // AddLevel() fills in no mouse or push-up data, so even level 1 is refused here.
    EXPECT_TRUE(Gate().IsSwitchEnabled(CountDown::MouseBreath, walkLevel));
    EXPECT_TRUE(Gate().IsSwitchEnabled(CountDown::PushUpBreath, walkLevel));
    // The user's own patterns need nothing of a level.
    EXPECT_FALSE(Gate().IsSwitchEnabled(CountDown::Own, plainLevel));
    EXPECT_TRUE(Gate().IsSwitchEnabled(static_cast<CountDown>(7), walkLevel));
    EXPECT_TRUE(Gate().IsSwitchEnabled(CountDown::Breath, nullptr));
}

TEST_F(ChangeLevelComponentTest, AControlPauseRefusalOpensTheDialogWithAnEmptyText)
{
    levels[0].controlPause = nullptr;
    Load();
    // The old text proves that the refusal writes an empty string and does not just leave the
    // field alone.
    Get<Engine::Text>("ExerciseInfo/Text").SetText("old");
    Switcher().Select(int(CountDown::ControlPause));
    EXPECT_TRUE(Open("ExerciseInfo"));
    EXPECT_EQ(InfoText(), "");
}

TEST_F(ChangeLevelComponentTest, WithoutASelectedRowTheSelectedRecordIsChecked)
{
    Load();
    // Without a row the gate falls back to the record flagged isSelected: first level 1, then
    // level 2 once the flags are swapped.
    Ladder().SetSelectedLevel(nullptr);
    EXPECT_FALSE(Gate().IsSwitchEnabled(CountDown::WalkBreath));
    Record(0).isSelected = false;
    Record(1).isSelected = true;
    EXPECT_TRUE(Gate().IsSwitchEnabled(CountDown::WalkBreath));
    // Check() has the opposite sense: false is the refusal, and it also fills the dialog's text.
    EXPECT_FALSE(Gate().Check(CountDown::WalkBreath));
    EXPECT_EQ(InfoText(), "Available from level 6");
}

}

namespace ProgressionTest {

TEST_F(CountDownSwitcherControllerTest, ATabLockShowsWhileTheSelectedLevelLacksItsKindAndTheTabStillExplains)
{
    Load();
    OpenAll();
    auto& lock = (*scene.Find("Root/Switcher"))->AddChild("WalkLock");
    // Walk is third in the scene's pageObjects and its lock is third here; the two null slots have
    // no marker to show.
    Switcher().tabLocks = { nullptr, nullptr, &lock };
    // A frame brings the marker up to date, so a step comes before each look at it.
    loop.Step(FRAME);
    EXPECT_FALSE(lock.ActiveSelf());

    // Level 2 has no walking data.
    Tap(2);
    ASSERT_EQ(Controller::Save::SaveTrainingController::GetSelectedTraining()->level, 2);
    loop.Step(FRAME);
    EXPECT_TRUE(lock.ActiveSelf());
    Switcher().Select(int(CountDown::WalkBreath));
    EXPECT_TRUE(Open("ExerciseInfo"));
    EXPECT_FALSE(Page("Walk").shown);

    Tap(3);
    loop.Step(FRAME);
    EXPECT_FALSE(lock.ActiveSelf());
}

}
