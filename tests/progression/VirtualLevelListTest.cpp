// The level list on a virtual list: rows exist only near the view and are bound again as it
// scrolls, while every level's state lives in the list's data.
#include "tests/progression/ProgressionScene.h"

#include "engine/ui/VirtualList.h"

#include <gtest/gtest.h>

namespace ProgressionTest {

namespace {

constexpr int LEVELS = 30;

}

class VirtualLevelListTest : public ProgressionScene {
protected:
    // ProgressionScene's scene with the list as a virtual list 500 high over rows 100 high: five
    // rows in view and two beyond its lower edge.
    static std::string VirtualScene()
    {
        std::string text = SCENE;
        auto replace = [&text](const std::string& from, const std::string& to) {
            auto at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                text.replace(at, from.size(), to);
        };
        replace(R"({"name": "List", "components": {"ScrollView": {"content": "Levels"}}, "children": [{"name": "Levels"}]})",
            R"({"name": "List", "rect": {"anchor": [0, 0], "pos": [0, 0], "size": [400, 500], "pivot": [0, 0]},
                "components": {"VirtualList": {"content": "Levels"}},
                "children": [{"name": "Levels", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0]}}]})");
        replace(R"({"name": "Row", "template": true,)",
            R"({"name": "Row", "template": true, "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMax": [0, 100]},)");
        return text;
    }

    // Thirty levels of need 10, the first open and selected.
    void LoadLadder(int experience = 0)
    {
        for (int number = 1; number <= LEVELS; ++number)
            AddLevel(number, 10);
        Profile(experience);
        Load(VirtualScene());
    }

    Engine::VirtualList& List() { return Get<Engine::VirtualList>("List"); }
    bool Exists(int level) { return bool(scene.Find("Root/List/Levels/Level" + std::to_string(level))); }
    // Scrolls the list so that `level`'s row is in view.
    void ScrollTo(int level) { List().ScrollTo(std::size_t(level - 1)); }
    int RowObjects() { return int((*scene.Find("Root/List/Levels"))->Children().size()); }

    // What the row of `level` shows, in one line: number, lock, bar text and fill, selected mark,
    // badge, and whether it can be tapped.
    std::string Shows(int level)
    {
        Model::LevelItem& row = Row(level);
        std::vector<std::string> parts;
        if (Shown(row, "Number"))
            parts.push_back(row.level->text);
        if (Shown(row, "Lock"))
            parts.push_back("lock");
        if (Shown(row, "BarValue"))
            parts.push_back(row.barValue->text);
        if (Shown(row, "Bar"))
            parts.push_back("bar " + std::to_string(int(row.bar->FillAmount() * 100 + 0.5f)));
        if (Shown(row, "Selected"))
            parts.push_back("selected");
        if (Badge(level))
            parts.push_back("badge");
        if (!row.button->enabled)
            parts.push_back("disabled");
        std::string text;
        for (auto& part : parts)
            text += (text.empty() ? "" : " ") + part;
        return text;
    }
};

TEST_F(VirtualLevelListTest, OnlyTheRowsNearTheViewExistAndScrollingMakesNoObjects)
{
    LoadLadder();
    EXPECT_EQ(Ladder().levels.size(), std::size_t(LEVELS));
    EXPECT_EQ(RowObjects(), 7);
    EXPECT_TRUE(Exists(7));
    EXPECT_FALSE(Exists(8));
    EXPECT_EQ(Ladder().SelectedLevel(), &Row(1));
    ScrollTo(LEVELS);
    loop.Step(FRAME);
    EXPECT_LE(RowObjects(), 9);
    EXPECT_TRUE(Exists(LEVELS));
    EXPECT_FALSE(Exists(1));
    // The selected level is out of view: there is no row for it, but the list still knows it.
    EXPECT_EQ(Ladder().SelectedLevel(), nullptr);
    ASSERT_NE(Ladder().SelectedTraining(), nullptr);
    EXPECT_EQ(Ladder().SelectedTraining()->level, 1);
    EXPECT_TRUE(Gate().IsSwitchEnabled(Core::CountDown::WalkBreath));
}

// A row that showed the selected, reached or newly opened level and is bound to a locked one shows
// only the lock; and back.
TEST_F(VirtualLevelListTest, ARecycledRowShowsTheStateOfItsNewLevel)
{
    LoadLadder(4);
    Ladder().AddExperience(6);
    Ladder().AddExperience(3);
    struct Case {
        int level;
        const char* shows;
    };
    const Case top[] = { { 1, "1 bar 100 selected" }, { 2, "2 3/10 bar 30 badge" }, { 3, "lock disabled" }, { 7, "lock disabled" } };
    for (auto [level, shows] : top)
        EXPECT_EQ(Shows(level), shows) << level;

    ScrollTo(LEVELS);
    loop.Step(FRAME);
    for (int level = LEVELS - 4; level <= LEVELS; ++level) {
        EXPECT_EQ(Shows(level), "lock disabled") << level;
        EXPECT_EQ(Row(level).level->text, std::to_string(level));
        EXPECT_EQ(Row(level).barValue->text, "") << level;
        EXPECT_EQ(Row(level).bar->FillAmount(), 0) << level;
    }

    ScrollTo(1);
    loop.Step(FRAME);
    for (auto [level, shows] : top)
        EXPECT_EQ(Shows(level), shows) << level;
}

// Experience, an opened level and a change of selection reach the list's data while the rows of
// the levels concerned are out of view; their rows show them once bound.
TEST_F(VirtualLevelListTest, ChangesToLevelsOutOfViewShowWhenTheyComeIntoView)
{
    LoadLadder();
    // Level 1 to 10 reached, 11 open.
    for (int level = 1; level <= 10; ++level)
        Ladder().AddExperience(10);
    ScrollTo(11);
    loop.Step(FRAME);
    ASSERT_FALSE(Exists(1));
    EXPECT_EQ(Shows(11), "11 0/10 bar 0 badge");

    Calls().clear();
    Ladder().AddExperience(4);
    EXPECT_EQ(Shows(11), "11 4/10 bar 40 badge");
    Tap(11);
    EXPECT_EQ(Shows(11), "11 4/10 bar 40 selected");
    EXPECT_EQ(Calls().back(), "Walk set 11");
    EXPECT_FALSE(Record(0).isSelected);
    EXPECT_TRUE(Record(10).isSelected);
    EXPECT_EQ(Ladder().SelectedLevel(), &Row(11));

    // Level 11 reached out of view: the analytics event still goes out and 12 opens.
    ScrollTo(LEVELS);
    loop.Step(FRAME);
    ASSERT_FALSE(Exists(11));
    ASSERT_FALSE(Exists(12));
    Calls().clear();
    Ladder().AddExperience(6);
    EXPECT_EQ(Calls(), std::vector<std::string> { R"(open_level {"level_number":12})" });
    EXPECT_TRUE(Record(10).isReached);
    EXPECT_TRUE(Record(11).isOpen);

    ScrollTo(1);
    loop.Step(FRAME);
    EXPECT_EQ(Shows(1), "1 bar 100");
    ScrollTo(12);
    loop.Step(FRAME);
    EXPECT_EQ(Shows(11), "11 bar 100 selected");
    EXPECT_EQ(Shows(12), "12 0/10 bar 0 badge");
    StoreTest::StoreSandbox::FinishWrites();
    Restart();
    EXPECT_EQ(Controller::Save::SaveTrainingController::GetSelectedTraining()->level, 11);
}

// A tap is held by level, not by row: the confirmation applies to the level tapped even when its
// row has been bound to another level meanwhile.
TEST_F(VirtualLevelListTest, AConfirmedChangeSelectsTheTappedLevelAfterItsRowWasRecycled)
{
    LoadLadder();
    Ladder().AddExperience(10);
    Page("Simple").running = true;
    Tap(2);
    ASSERT_TRUE(Open("ChangeLevelConfirm"));
    ScrollTo(LEVELS);
    loop.Step(FRAME);
    EXPECT_EQ(Ladder().PendingLevel(), nullptr);
    Get<Controller::ConfirmationDialog>("ChangeLevelConfirm").Accept();
    EXPECT_TRUE(Record(1).isSelected);
    EXPECT_FALSE(Record(0).isSelected);
    EXPECT_EQ(Ladder().SelectedTraining()->level, 2);
    for (int level = LEVELS - 4; level <= LEVELS; ++level)
        EXPECT_EQ(Shows(level), "lock disabled") << level;
    ScrollTo(1);
    loop.Step(FRAME);
    EXPECT_EQ(Shows(1), "1 bar 100");
    EXPECT_EQ(Shows(2), "2 0/10 bar 0 selected");
}

}
