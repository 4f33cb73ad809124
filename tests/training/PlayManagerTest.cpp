/*
 * Drives a PlayManager built from a small JSON scene that holds a play and a pause button. SetUp
 * registers the types, loads the scene and subscribes a handler that stands for the page, noting
 * each flag in presses and running. The tests then act at different points, on a button's onClick,
 * on the click event, through Reset or through Click, and compare what the handler heard with
 * which button Shown reports.
 */
#include "tests/training/TrainingTestTypes.h"
#include "app/training/PlayManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::PlayManager;

namespace {

class PlayManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTrainingTestTypes();
        // The scene starts in the paused state: Pause is authored fully hidden, while Play keeps
        // the CanvasGroup defaults, which Shown has to read as visible.
        auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(R"({
            "name": "Controls", "components": {"PlayManager": {"play": "Play", "pause": "Pause"}},
            "children": [
              {"name": "Play", "components": {"CanvasGroup": {}, "Button": {}}},
              {"name": "Pause", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false}, "Button": {}}}]})"));
        // A fatal failure here keeps the test body from running, so controls is not used while it
        // is null.
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        controls = (*loaded)->GetComponent<PlayManager>();
        // A page that runs and pauses with the presses.
        controls->click += [this](bool flag) {
            presses.push_back(flag);
            running = flag;
        };
    }

    Engine::Button& Button(const char* name) { return *(*scene.Find(std::string("Controls/") + name))->GetComponent<Engine::Button>(); }
    const Engine::CanvasGroup& Group(const char* name) { return *(*scene.Find(std::string("Controls/") + name))->GetComponent<Engine::CanvasGroup>(); }
    // Which button is shown, checking that the other one is fully hidden.
    std::string Shown()
    {
        // All three values must agree. A button that is transparent but still catches presses
        // counts as neither visible nor hidden, and Shown then answers "mixed".
        auto visible = [&](const char* name) {
            auto& g = Group(name);
            return g.alpha == 1.0f && g.interactable && g.blocksRaycasts;
        };
        auto hidden = [&](const char* name) {
            auto& g = Group(name);
            return g.alpha == 0.0f && !g.interactable && !g.blocksRaycasts;
        };
        if (visible("Play") && hidden("Pause"))
            return "play";
        if (visible("Pause") && hidden("Play"))
            return "pause";
        return "mixed";
    }

    Engine::Scene scene;
    PlayManager* controls = nullptr;
    std::vector<bool> presses;
    bool running = false;
};

}

TEST_F(PlayManagerTest, PressesBecomeClickAndSwapTheButtons)
{
    EXPECT_EQ(Shown(), "play");
    Button("Play").onClick.Invoke();
    EXPECT_EQ(presses, (std::vector<bool> { true }));
    EXPECT_TRUE(running);
    EXPECT_EQ(Shown(), "pause");

    Button("Pause").onClick.Invoke();
    EXPECT_EQ(presses, (std::vector<bool> { true, false }));
    EXPECT_FALSE(running);
    EXPECT_EQ(Shown(), "play");
}

TEST_F(PlayManagerTest, PlayRaisedTwiceShowsThePauseButtonBothTimes)
{
    // Raising the event directly skips the buttons, yet the display still follows, so the manager
    // listens to its own click event just as the page's handler does.
    controls->click.Invoke(true);
    EXPECT_EQ(Shown(), "pause");
    controls->click.Invoke(true);
    EXPECT_EQ(Shown(), "pause");
    EXPECT_EQ(presses, (std::vector<bool> { true, true }));
}

TEST_F(PlayManagerTest, ResetPausesARunningPageAndShowsThePlayButton)
{
    Button("Play").onClick.Invoke();
    ASSERT_TRUE(running);
    // The false that Reset adds to presses shows that it goes through the click event, so the page
    // stops as it would after a press of Pause.
    controls->Reset();
    EXPECT_FALSE(running);
    EXPECT_EQ(presses, (std::vector<bool> { true, false }));
    EXPECT_EQ(Shown(), "play");
}

TEST_F(PlayManagerTest, ClickAloneDrivesOnlyTheDisplay)
{
    // Click only swaps the buttons and does not raise the event, which is why presses stays empty.
    controls->Click(true);
    EXPECT_EQ(Shown(), "pause");
    controls->Click(false);
    EXPECT_EQ(Shown(), "play");
    EXPECT_TRUE(presses.empty());
}
