/*
 * Drives widgets through scenes built from inline JSON or in code and checks the state, callbacks
 * and draw commands that come out. A typical test loads a subtree, attaches listeners, sends
 * presses, text or keys through EventSystem and then reads the components back. EventSystem is
 * reached through static calls, so what it remembers, such as the focused field, outlives a scene
 * and is reset before each test. Order matters: component types are registered before JSON is
 * loaded, and layout is rebuilt after rows are added in code and before they are pressed.
 */
#include "engine/render/DrawList.h"
#include "engine/render/GlyphTexts.h"
#include "engine/render/SceneDrawer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;

namespace {

// GoogleTest builds a new fixture object for each test, so the scene starts empty, while the type
// registry and EventSystem carry over and are handled in SetUp.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test of the fixture, so registering the same types again must be
        // harmless.
        RegisterEngineTypes();
        EventSystem::Reset();
    }
    // Loads the object under the scene's root and returns a reference that stays in use after the
    // local result is gone. EXPECT_TRUE stands here because ASSERT_TRUE returns void and would not
    // compile in a function that returns a value.
    SceneObject& Load(const char* json)
    {
        auto loaded = SceneLoader::LoadObject(scene, scene.Root(), Json::parse(json));
        EXPECT_TRUE(loaded) << loaded.GetError().message;
        return **loaded;
    }
    Scene scene;
};

}

TEST_F(WidgetTest, FillAmountIsClampedToTheUnitRange)
{
    auto& image = scene.CreateObject("Ring").AddComponent<Image>();
    // NaN compares false with both bounds, so a plain comparison clamp could let it through; the
    // setter has to turn it into 0.
    const std::pair<float, float> cases[] = { { -0.5f, 0 }, { 0.25f, 0.25f }, { 1.5f, 1 }, { NAN, 0 } };
    for (auto [given, kept] : cases) {
        image.SetFillAmount(given);
        EXPECT_EQ(image.FillAmount(), kept) << given;
    }
}

TEST_F(WidgetTest, PressReachesTheTopmostWidgetUnlessAHiddenGroupLetsItThrough)
{
    // Overlay comes after Play among the children, so it lies above it, and its Image takes the
    // press although it has no Button.
    auto& root = Load(R"({
      "name": "Root",
      "children": [
        { "name": "Play", "rect": { "size": [200, 200] }, "components": { "Image": {}, "Button": {} } },
        { "name": "Overlay", "components": { "CanvasGroup": {}, "Image": {} },
          "children": [ { "name": "Ok", "rect": { "anchor": [0, 0], "pos": [50, 50], "size": [100, 100] }, "components": { "Image": {}, "Button": {} } } ] }
      ]
    })");
    auto* play = root.Find("Play");
    int clicks = 0;
    play->GetComponent<Button>()->onClick += [&] { ++clicks; };

    // A press aimed at an object fails when something else is on top; the error gives the path of
    // the object that took it, and no click is raised.
    auto covered = EventSystem::Press(scene, *play);
    ASSERT_FALSE(covered);
    EXPECT_NE(covered.GetError().message.find("taken by 'Root/Overlay'"), std::string::npos) << covered.GetError().message;
    EXPECT_EQ(clicks, 0);

    // The three fields are changed together, so the press that follows does not show which of them
    // lets it through.
    auto* overlay = root.Find("Overlay")->GetComponent<CanvasGroup>();
    overlay->alpha = 0;
    overlay->interactable = false;
    overlay->blocksRaycasts = false;
    ASSERT_TRUE(EventSystem::Press(scene, *play));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(EventSystem::Press(scene, *root.Find("Overlay/Ok"))); // hidden

    play->GetComponent<Button>()->interactable = false;
    // Play is now reached but refuses, and the error text tells this case from being covered.
    auto refused = EventSystem::Press(scene, *play);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.GetError().message.find("not interactable"), std::string::npos);
}

TEST_F(WidgetTest, NonInteractableGroupDisablesTheButtonsBelowIt)
{
    auto& root = Load(R"({ "name": "Page", "components": { "CanvasGroup": { "interactable": false } },
      "children": [ { "name": "Go", "components": { "Image": {}, "Button": {} } } ] })");
    // The button's own flag is untouched here: IsInteractable also takes the groups above into
    // account, so reading the field alone would give the wrong answer.
    EXPECT_FALSE(root.Find("Go")->GetComponent<Button>()->IsInteractable());
}

TEST_F(WidgetTest, ToggleGroupKeepsOneOn)
{
    // The path ".." leads each toggle to its parent, which holds the group. The toggles are 200
    // apart and 100 wide, so a press on one cannot land on the other.
    auto& root = Load(R"({ "name": "Sets", "components": { "ToggleGroup": {} }, "children": [
      { "name": "A", "rect": { "anchor": [0, 0], "pos": [100, 100], "size": [100, 100] }, "components": { "Image": {}, "Toggle": { "group": "..", "isOn": true } } },
      { "name": "B", "rect": { "anchor": [0, 0], "pos": [300, 100], "size": [100, 100] }, "components": { "Image": {}, "Toggle": { "group": ".." } } } ] })");
    auto* a = root.Find("A")->GetComponent<Toggle>();
    auto* b = root.Find("B")->GetComponent<Toggle>();
    std::vector<std::string> changes;
    // Attached after loading, so the "isOn" value that A gets from the JSON is not in the list.
    a->onValueChanged += [&](bool on) { changes.push_back(std::string("A ") + (on ? "on" : "off")); };
    b->onValueChanged += [&](bool on) { changes.push_back(std::string("B ") + (on ? "on" : "off")); };
    ASSERT_TRUE(EventSystem::Press(scene, *root.Find("B")));
    EXPECT_TRUE(b->IsOn());
    EXPECT_FALSE(a->IsOn());
    // The last one on stays on, and a press on it reports it on again.
    ASSERT_TRUE(EventSystem::Press(scene, *root.Find("B")));
    EXPECT_TRUE(b->IsOn());
    EXPECT_FALSE(a->IsOn());
    // Setting the value it already has is no change.
    b->SetIsOn(true);
    // The first press gives "A off" and then "B on", the old choice being reported before the new
    // one; the second press adds the last "B on".
    EXPECT_EQ(changes, (std::vector<std::string> { "A off", "B on", "B on" }));
}

TEST_F(WidgetTest, ToggleGroupThatAllowsSwitchOffLetsAPressTurnTheLastOneOff)
{
    auto& root = Load(R"({ "name": "Sets", "components": { "ToggleGroup": { "allowSwitchOff": true } }, "children": [
      { "name": "A", "rect": { "anchor": [0, 0], "pos": [100, 100], "size": [100, 100] }, "components": { "Image": {}, "Toggle": { "group": "..", "isOn": true } } } ] })");
    auto* a = root.Find("A")->GetComponent<Toggle>();
    std::vector<bool> changes;
    a->onValueChanged += [&](bool on) { changes.push_back(on); };
    ASSERT_TRUE(EventSystem::Press(scene, *root.Find("A")));
    EXPECT_FALSE(a->IsOn());
    // The same press that left the last toggle on in the test above now turns it off, with a
    // single report.
    EXPECT_EQ(changes, (std::vector<bool> { false }));
}

TEST_F(WidgetTest, ToggleWithoutAGraphicDrawsItsLook)
{
    // A box is ticked when on; a radio button is a ring, with a dot when on.
    struct Case {
        const char* look;
        bool on;
        std::vector<DrawOp> ops;
    };
    const Case cases[] = {
        { "Box", false, { DrawOp::RoundedOutline } },
        { "Box", true, { DrawOp::RoundedRect, DrawOp::Icon } },
        { "Radio", false, { DrawOp::ArcBand } },
        { "Radio", true, { DrawOp::ArcBand, DrawOp::Ellipse } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.look) + (c.on ? " on" : " off"));
        // A scene for each case keeps the toggles of earlier cases out of the draw list.
        Scene fresh;
        auto json = Json::parse(R"({ "name": "Choice", "rect": { "anchor": [0, 0], "pos": [100, 100], "size": [84, 84] }, "components": { "Toggle": {} } })");
        json["components"]["Toggle"]["look"] = c.look;
        json["components"]["Toggle"]["isOn"] = c.on;
        auto loaded = SceneLoader::LoadObject(fresh, fresh.Root(), json);
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        DrawList list;
        GlyphTexts texts;
        SceneDrawer::List(fresh, Viewport::Fit(fresh.canvasSize, fresh.canvasSize), texts, list);
        std::vector<DrawOp> ops;
        for (const DrawItem& item : list.Items()) {
            // Commands are kept by the component that issued them, and their order counts: the
            // filled box has to come before its tick, or the tick would be covered.
            if (item.source == (*loaded)->GetComponent<Toggle>()) {
                for (const DrawCommand& command : list.CommandsOf(item))
                    ops.push_back(command.op);
            }
        }
        EXPECT_EQ(ops, c.ops);
    }
}

TEST_F(WidgetTest, SliderClampsAndNotifiesOnlyOnChange)
{
    auto& slider = scene.CreateObject("Volume").AddComponent<Slider>();
    std::vector<float> seen;
    slider.onValueChanged += [&](float v) { seen.push_back(v); };
    slider.SetValue(0.5f);
    slider.SetValue(0.5f);
    slider.SetValue(7);
    slider.SetValueWithoutNotify(0.2f);
    // The first 0.5 is reported and its repeat is not; 7 is reported as 1, the value kept after
    // clamping; 0.2 changes the value silently.
    EXPECT_EQ(seen, (std::vector<float> { 0.5f, 1.0f }));
    EXPECT_FLOAT_EQ(slider.Value(), 0.2f);
}

TEST_F(WidgetTest, InputFieldTakesUtf8AndBackspaceRemovesWholeCharacters)
{
    auto& root = Load(R"({ "name": "Name", "rect": { "size": [400, 100] }, "components": { "Image": {}, "InputField": { "characterLimit": 5 } } })");
    auto* field = root.GetComponent<InputField>();
    ASSERT_TRUE(EventSystem::Type(scene, root, "Дыши\tглубже"));
    // The tab is dropped without using up the limit: four letters before it and one after make
    // five. The limit counts characters, not bytes, as each of these letters takes two bytes in
    // UTF-8.
    EXPECT_EQ(field->GetText(), "Дышиг");
    // KeyDown names no target: it goes to the field that Type left focused, so Type has to come
    // first.
    EventSystem::KeyDown(scene, Key::Backspace);
    EXPECT_EQ(field->GetText(), "Дыши");
    std::string ended;
    field->onEndEdit += [&](std::string text) { ended = text; };
    EventSystem::KeyDown(scene, Key::Enter);
    EXPECT_EQ(ended, "Дыши");
    EXPECT_FALSE(field->IsFocused());
}

TEST_F(WidgetTest, VisibilityFollowsActivityAndGroupAlpha)
{
    auto& root = Load(R"({ "name": "Dialog", "components": { "CanvasGroup": { "alpha": 0 } }, "children": [ { "name": "Title" } ] })");
    EXPECT_FALSE(CanvasGroup::IsVisible(*root.Find("Title")));
    root.GetComponent<CanvasGroup>()->alpha = 1;
    EXPECT_TRUE(CanvasGroup::IsVisible(*root.Find("Title")));
    // Alpha is still 1 at this point, so the title is hidden by its inactive parent alone.
    root.SetActive(false);
    EXPECT_FALSE(CanvasGroup::IsVisible(*root.Find("Title")));
}

TEST_F(WidgetTest, ARowScrolledOutOfViewTakesNoPressAndScrolledIntoViewItDoes)
{
    // Set before loading, so that the 400 by 300 list lies within a canvas of known size.
    scene.canvasSize = { 400, 400 };
    auto& root = Load(R"({ "name": "List", "rect": { "anchor": [0, 0], "pos": [0, 0], "size": [400, 300], "pivot": [0, 0] },
      "components": { "ScrollView": { "content": "Rows" } },
      "children": [ { "name": "Rows", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0] },
                      "components": { "VerticalLayoutGroup": { "fitContent": true } } } ] })");
    auto* scroll = root.GetComponent<ScrollView>();
    SceneObject& rows = *root.Find("Rows");
    std::vector<int> clicks(20, 0);
    for (int i = 0; i < 20; ++i) {
        // Each row stretches across the content and is 100 high, so Row N covers N * 100 to N *
        // 100 + 100 once laid out.
        auto& row = rows.AddChild("Row" + std::to_string(i));
        row.transform.anchorMax = { 1, 0 };
        row.transform.offsetMax = { 0, 100 };
        row.AddComponent<Image>();
        row.AddComponent<Button>().onClick += [&clicks, i] { ++clicks[std::size_t(i)]; };
    }
    // A row is judged by its own rectangle: a child reaching into the view from a row outside it
    // is skipped with its row.
    auto& poke = rows.Find("Row19")->AddChild("Poke");
    // Row19 starts at 1900, so an offset of -1750 brings Poke to about 150, right where the
    // raycast below looks. Were it not skipped with its row, it would be hit instead of Row1.
    poke.transform.Place({ 0, 0 }, { 200, -1750 }, { 100, 100 });
    poke.AddComponent<Image>();
    poke.AddComponent<Button>();
    // The rows were added after loading, so they must be laid out before a press or raycast can
    // find them in their places.
    LayoutRebuilder::RebuildAll(scene.Root());

    auto outside = EventSystem::Press(scene, *rows.Find("Row10"));
    ASSERT_FALSE(outside);
    EXPECT_EQ(clicks[10], 0);
    EXPECT_EQ(EventSystem::Raycast(scene, { 200, 150 }).object, rows.Find("Row1"));

    // The view now shows 1000 to 1300, which is rows 10 to 12. Row 9 ends at the upper edge, at
    // 1000, and counts as outside. No rebuild is needed after scrolling.
    scroll->SetOffset({ 0, 1000 });
    ASSERT_TRUE(EventSystem::Press(scene, *rows.Find("Row10")));
    EXPECT_EQ(clicks[10], 1);
    // Row 12 ends at the view's bottom edge and still takes a press; row 13 starts there.
    ASSERT_TRUE(EventSystem::Press(scene, *rows.Find("Row12")));
    EXPECT_EQ(clicks[12], 1);
    EXPECT_FALSE(EventSystem::Press(scene, *rows.Find("Row13")));
    EXPECT_FALSE(EventSystem::Press(scene, *rows.Find("Row9")));
}
