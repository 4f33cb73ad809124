#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/ScrollView.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Two rows of buttons (A B / C D), a button scrolled out of its list's view, a button under a
// hidden panel, and an input field at the bottom.
constexpr const char* PAGE = R"({ "name": "Page", "children": [
    { "name": "A", "rect": { "anchor": [0, 0], "pos": [100, 100], "size": [200, 100] }, "components": { "Image": {}, "Button": {} } },
    { "name": "B", "rect": { "anchor": [0, 0], "pos": [600, 104], "size": [200, 100] }, "components": { "Image": {}, "Button": {} } },
    { "name": "C", "rect": { "anchor": [0, 0], "pos": [100, 400], "size": [200, 100] }, "components": { "Image": {}, "Button": {} } },
    { "name": "D", "rect": { "anchor": [0, 0], "pos": [600, 400], "size": [200, 100] }, "components": { "Image": {}, "Button": {} } },
    { "name": "List", "rect": { "anchor": [0, 0], "pos": [100, 700], "size": [800, 200] }, "components": { "Image": {}, "ScrollView": { "content": "Content" } },
      "children": [ { "name": "Content", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMin": [0, 0], "offsetMax": [0, 2000] } ,
        "children": [ { "name": "Far", "rect": { "anchor": [0, 0], "pos": [0, 1500], "size": [200, 100] }, "components": { "Image": {}, "Button": {} } } ] } ] },
    { "name": "Hidden", "components": { "CanvasGroup": { "alpha": 0, "interactable": false, "blocksRaycasts": false } },
      "children": [ { "name": "Ghost", "rect": { "anchor": [0, 0], "pos": [600, 1000], "size": [200, 100] }, "components": { "Image": {}, "Button": {} } } ] },
    { "name": "Field", "rect": { "anchor": [0, 0], "pos": [100, 1300], "size": [800, 100] },
      "components": { "Image": {}, "InputField": { "textComponent": "Text" } }, "children": [ { "name": "Text", "components": { "Text": {} } } ] }
  ] })";

class KeyboardFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEngineTypes();
        EventSystem::Reset();
        auto loaded = SceneLoader::LoadObject(scene, scene.Root(), Json::parse(PAGE));
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        page = *loaded;
    }
    void TearDown() override { EventSystem::Reset(); }

    std::string FocusName() const { return KeyboardFocus::Current() ? KeyboardFocus::Current()->Object().name : "none"; }
    std::vector<std::string> Walk(Key key, int presses)
    {
        std::vector<std::string> names;
        for (int i = 0; i < presses; ++i) {
            EventSystem::KeyDown(scene, key);
            names.push_back(FocusName());
        }
        return names;
    }

    Scene scene;
    SceneObject* page = nullptr;
};

}

// Tab walks what a pointer could press, in reading order, and wraps; hidden and scrolled-away
// widgets are skipped; Shift+Tab goes back.
TEST_F(KeyboardFocusTest, TabWalksReachableWidgetsInReadingOrder)
{
    EXPECT_EQ(FocusName(), "none");
    using V = std::vector<std::string>;
    EXPECT_EQ(Walk(Key::Tab, 6), (V { "A", "B", "C", "D", "Field", "A" }));
    EXPECT_EQ(Walk(Key::BackTab, 2), (V { "Field", "D" }));
}

TEST_F(KeyboardFocusTest, ArrowsMoveToTheNearestWidgetInTheirDirection)
{
    EventSystem::KeyDown(scene, Key::Down);
    ASSERT_EQ(FocusName(), "A");
    const std::pair<Key, const char*> moves[] = {
        { Key::Right, "B" },
        { Key::Right, "B" },
        { Key::Down, "D" },
        { Key::Left, "C" },
        { Key::Up, "A" },
        { Key::Down, "C" },
        { Key::Down, "Field" },
    };
    for (auto [key, expected] : moves) {
        EventSystem::KeyDown(scene, key);
        EXPECT_EQ(FocusName(), expected);
    }
}

// Enter presses the focused widget; a widget that became unreachable (covered, hidden) is not
// pressed; while a field is edited the keys are the field's.
TEST_F(KeyboardFocusTest, EnterPressesTheFocusedWidgetOnlyWhileItIsReachable)
{
    int clicks = 0;
    page->Find("B")->GetComponent<Button>()->onClick += [&] { ++clicks; };
    Walk(Key::Tab, 2);
    ASSERT_EQ(FocusName(), "B");
    EventSystem::KeyDown(scene, Key::Enter);
    EXPECT_EQ(clicks, 1);

    page->Find("B")->GetComponent<Button>()->interactable = false;
    EventSystem::KeyDown(scene, Key::Enter);
    EXPECT_EQ(clicks, 1);
    page->Find("B")->GetComponent<Button>()->interactable = true;

    auto cover = SceneLoader::LoadObject(scene, *page, Json::parse(R"({ "name": "Cover", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 1] }, "components": { "Image": {} } })"));
    ASSERT_TRUE(cover);
    EventSystem::KeyDown(scene, Key::Enter);
    EXPECT_EQ(clicks, 1);
    (*cover)->SetActive(false);

    Walk(Key::Tab, 3);
    ASSERT_EQ(FocusName(), "Field");
    EventSystem::KeyDown(scene, Key::Enter);
    auto* field = page->Find("Field")->GetComponent<InputField>();
    ASSERT_TRUE(field->IsFocused());
    EventSystem::KeyDown(scene, Key::Tab);
    EXPECT_EQ(FocusName(), "Field");
    EventSystem::KeyDown(scene, Key::Enter);
    EXPECT_FALSE(field->IsFocused());
}

TEST_F(KeyboardFocusTest, SpacePressesTheVisiblePlayControl)
{
    int plays = 0;
    auto& hidden = *page->Find("Hidden/Ghost");
    hidden.name = "Play";
    hidden.GetComponent<Button>()->onClick += [&] { plays += 10; };
    auto& play = *page->Find("D");
    play.name = "Play";
    play.GetComponent<Button>()->onClick += [&] { ++plays; };
    EventSystem::KeyDown(scene, Key::Space);
    EXPECT_EQ(plays, 1);
}
