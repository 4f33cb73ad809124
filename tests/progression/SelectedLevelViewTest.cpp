// The selected level's bar outside the level list (the desktop layout's training page): a level
// row bound to the selected level again whenever the experience or the selection changes.
#include "tests/progression/ProgressionScene.h"

#include "app/progression/SelectedLevelView.h"

#include <gtest/gtest.h>

#include <functional>

namespace ProgressionTest {

class SelectedLevelViewTest : public ProgressionScene {
protected:
    // ProgressionScene's scene with a row of the same parts beside the list, shown by the view.
    static std::string SceneWithView()
    {
        std::string text = SCENE;
        text.insert(text.rfind("]}"), R"(,
            {"name": "Beside", "components": {"LevelItem": {"level": "Number", "bar": "Bar", "barValue": "BarValue"}, "SelectedLevelView": {"row": "."}},
             "children": [{"name": "Number", "components": {"Text": {}}}, {"name": "Bar", "components": {"Image": {"fillMethod": "Horizontal"}}},
                          {"name": "BarValue", "components": {"Text": {}}}]})");
        return text;
    }

    // The beside row's number, bar text (while shown) and fill, in one line.
    std::string Beside()
    {
        auto& row = Get<Model::LevelItem>("Beside");
        std::string value = Shown(row, "BarValue") ? row.barValue->text + " " : "";
        return row.level->text + " " + value + "bar " + std::to_string(int(row.bar->FillAmount() * 100 + 0.5f));
    }
};

TEST_F(SelectedLevelViewTest, FollowsTheExperienceAndTheSelection)
{
    for (int number = 1; number <= 3; ++number)
        AddLevel(number, 10);
    Profile(4);
    Load(SceneWithView());
    EXPECT_EQ(Beside(), "1 4/10 bar 40");
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* shows;
    };
    const Step steps[] = {
        { "experience collected", [this] { Ladder().AddExperience(3); }, "1 7/10 bar 70" },
        { "a frame without a change", [] {}, "1 7/10 bar 70" },
        { "level 1 reached, level 2 opens", [this] { Ladder().AddExperience(3); }, "1 bar 100" },
        { "level 2 selected from the list", [this] { Tap(2); }, "2 0/10 bar 0" },
        { "experience on level 2", [this] { Ladder().AddExperience(4); }, "2 4/10 bar 40" },
        { "back to the reached level 1", [this] { Tap(1); }, "1 bar 100" },
    };
    for (auto& step : steps) {
        step.act();
        loop.Step(FRAME);
        EXPECT_EQ(Beside(), step.shows) << step.what;
    }
}

}
