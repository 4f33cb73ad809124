#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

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
        // A fatal failure in SetUp skips the test body, so the tests can use `page` without
        // checking it for null.
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        page = *loaded;
    }
    // The event system's state outlives the fixture while the scene does not, so it is reset
    // before the scene is destroyed.
    void TearDown() override { EventSystem::Reset(); }

    // Current returns null while nothing has the focus, which is shown as "none".
    std::string FocusName() const { return KeyboardFocus::Current() ? KeyboardFocus::Current()->Object().name : "none"; }
    // Records the focus after each press, so a test can compare the whole path and not just where
    // it ended.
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
    // Five widgets are reachable, so the sixth press wraps to A. Far starts at 1500 in a list 200
    // high, and Ghost sits below the hidden group.
    EXPECT_EQ(Walk(Key::Tab, 6), (V { "A", "B", "C", "D", "Field", "A" }));
    // The focus is on A here, so going back wraps to Field first and then reaches D.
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

    // The focus stays on B, but Enter checks the button's state at the time of the press.
    page->Find("B")->GetComponent<Button>()->interactable = false;
    EventSystem::KeyDown(scene, Key::Enter);
    EXPECT_EQ(clicks, 1);
    // Restored so that the next refusal can come only from the cover.
    page->Find("B")->GetComponent<Button>()->interactable = true;

    // Stretched over the whole page and added as its last child, so its image lies above B and
    // takes the press.
    auto cover = SceneLoader::LoadObject(scene, *page, Json::parse(R"({ "name": "Cover", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 1] }, "components": { "Image": {} } })"));
    ASSERT_TRUE(cover);
    EventSystem::KeyDown(scene, Key::Enter);
    EXPECT_EQ(clicks, 1);
    (*cover)->SetActive(false);

    // C, D and Field follow B, which also shows that the refused presses did not move the focus.
    Walk(Key::Tab, 3);
    ASSERT_EQ(FocusName(), "Field");
    // On a field, Enter begins editing. From then on Tab leaves the focus where it is, and a
    // second Enter ends the edit.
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
    // Gets the same name as the visible control below, so the name alone cannot decide which one
    // Space presses.
    auto& hidden = *page->Find("Hidden/Ghost");
    hidden.name = "Play";
    // Adds 10 where the visible button adds 1, so the total tells which was pressed: 1 is right,
    // 10 is the hidden one and 11 is both.
    hidden.GetComponent<Button>()->onClick += [&] { plays += 10; };
    auto& play = *page->Find("D");
    play.name = "Play";
    play.GetComponent<Button>()->onClick += [&] { ++plays; };
    // Nothing has been focused in this test, so Space works without a focused widget.
    EventSystem::KeyDown(scene, Key::Space);
    EXPECT_EQ(plays, 1);
}

namespace {

// What the self-voicing would be told, as "name" or "name (lost)".
std::vector<std::string> heard;

void Listen()
{
    heard.clear();
    KeyboardFocus::SetAnnouncer([](Selectable& widget, KeyboardFocus::Reason reason) {
        heard.push_back(widget.Object().name + (reason == KeyboardFocus::Reason::Lost ? " (lost)" : ""));
    });
}

}

// A focused widget that goes (hidden, covered) hands the focus on at the frame's end: to what
// covered it when that has widgets, else to the nearest widget; the announcer hears why.
TEST_F(KeyboardFocusTest, AFocusThatGoesMovesToTheNearestWidgetOfWhatIsThereNow)
{
    Listen();
    Walk(Key::Tab, 2);
    ASSERT_EQ(FocusName(), "B");
    KeyboardFocus::EndFrame(scene);
    EXPECT_EQ(FocusName(), "B");
    page->Find("B")->SetActive(false);
    KeyboardFocus::EndFrame(scene);
    EXPECT_EQ(FocusName(), "D");

    // A panel over everything takes the focus to its own button, far as it is.
    auto cover = SceneLoader::LoadObject(scene, scene.Root(), Json::parse(R"({ "name": "Cover", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 1] },
        "components": { "Image": {} }, "children": [ { "name": "Panel", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 1] },
        "children": [ { "name": "Ok", "rect": { "anchor": [0, 0], "pos": [100, 1700], "size": [200, 100] }, "components": { "Image": {}, "Button": {} } } ] } ] })"));
    ASSERT_TRUE(cover);
    KeyboardFocus::EndFrame(scene);
    EXPECT_EQ(FocusName(), "Ok");
    EXPECT_EQ(heard, (std::vector<std::string> { "A", "B", "D (lost)", "Ok (lost)" }));
    KeyboardFocus::SetAnnouncer({});
}

// Nothing moves on before the keyboard was used: pointer users keep no focus.
TEST_F(KeyboardFocusTest, AFocusNeverSetStaysNone)
{
    page->Find("A")->SetActive(false);
    KeyboardFocus::EndFrame(scene);
    EXPECT_EQ(FocusName(), "none");
}

// Up and Down inside a scroll view scroll it while it can go that way, and reach its rows
// beyond the view before leaving it for the widget below.
TEST_F(KeyboardFocusTest, UpAndDownScrollTheirScrollViewBeforeLeavingIt)
{
    Scene lists;
    auto loaded = SceneLoader::LoadObject(lists, lists.Root(), Json::parse(R"({ "name": "Page", "children": [
        { "name": "List", "rect": { "anchor": [0, 0], "pos": [100, 100], "size": [800, 400] }, "components": { "Image": {}, "ScrollView": { "content": "Content" } },
          "children": [ { "name": "Content", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMin": [0, 0], "offsetMax": [0, 2000] },
            "children": [ { "name": "Near", "rect": { "anchor": [0, 0], "pos": [0, 50], "size": [200, 100] }, "components": { "Image": {}, "Button": {} } },
                          { "name": "Far", "rect": { "anchor": [0, 0], "pos": [0, 1800], "size": [200, 100] }, "components": { "Image": {}, "Button": {} } } ] } ] },
        { "name": "Below", "rect": { "anchor": [0, 0], "pos": [100, 600], "size": [200, 100] }, "components": { "Image": {}, "Button": {} } } ] })"));
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    auto* scroll = (*loaded)->Find("List")->GetComponent<ScrollView>();
    EventSystem::KeyDown(lists, Key::Tab);
    ASSERT_EQ(KeyboardFocus::Current()->Object().name, "Near");
    std::vector<std::string> names;
    for (int i = 0; i < 8 && names.size() < 3; ++i) {
        EventSystem::KeyDown(lists, Key::Down);
        const std::string& name = KeyboardFocus::Current()->Object().name;
        if (names.empty() || names.back() != name)
            names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string> { "Far", "Below" }));
    EXPECT_EQ(scroll->Offset().y, scroll->MaxOffset().y);
    EventSystem::KeyDown(lists, Key::Up);
    EXPECT_EQ(KeyboardFocus::Current()->Object().name, "Far");
}

// Left and Right step a focused slider by a twentieth of its range, and it is announced with
// its new value; Enter on a toggle announces its new state.
TEST_F(KeyboardFocusTest, SlidersStepAndTogglesAreAnnouncedWithTheirNewState)
{
    Scene widgets;
    auto loaded = SceneLoader::LoadObject(widgets, widgets.Root(), Json::parse(R"({ "name": "Page", "children": [
        { "name": "Volume", "rect": { "anchor": [0, 0], "pos": [100, 100], "size": [600, 60] }, "components": { "Slider": { "minValue": 0, "maxValue": 1 } } },
        { "name": "Switch", "rect": { "anchor": [0, 0], "pos": [100, 300], "size": [100, 100] }, "components": { "Toggle": {} } } ] })"));
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    auto* slider = (*loaded)->Find("Volume")->GetComponent<Slider>();
    slider->SetValue(0.5f);
    Listen();
    EventSystem::KeyDown(widgets, Key::Tab);
    EventSystem::KeyDown(widgets, Key::Right);
    EventSystem::KeyDown(widgets, Key::Right);
    EXPECT_NEAR(slider->Value(), 0.6f, 1e-5f);
    EventSystem::KeyDown(widgets, Key::Left);
    EXPECT_NEAR(slider->Value(), 0.55f, 1e-5f);
    EventSystem::KeyDown(widgets, Key::Tab);
    EventSystem::KeyDown(widgets, Key::Enter);
    EXPECT_TRUE((*loaded)->Find("Switch")->GetComponent<Toggle>()->IsOn());
    EXPECT_EQ(heard, (std::vector<std::string> { "Volume", "Volume", "Volume", "Volume", "Switch", "Switch" }));
    KeyboardFocus::SetAnnouncer({});
}
