/*
 * Loads a page that uses many scene features, dumps it, loads the dump into a second scene and
 * expects the second dump to match the first. It then works the copy's toggle, button and sliders
 * to show that its references and bindings point into the copy and not back at the original. A
 * separate test pins the exact form in which a rectangle is written.
 */
#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Mixes the ways to name another object: a child by name, \"..\" for the parent, \"../Sound\" for
// a sibling and \"#mirror\" by id. It also holds an inactive object, a template, a disabled
// component and both short and full rectangles, so a dump that drops one of these changes the
// reloaded tree.
const char* PAGE = R"({
  "canvas": [1080, 1920],
  "objects": [{
    "name": "Page", "id": "page",
    "rect": { "anchorMin": [0, 0.1], "anchorMax": [1, 0.9], "offsetMin": [20, 0], "offsetMax": [-20, 0],
              "pivot": [0, 0], "position": [5, 7], "scale": [0.5, 2], "rotation": 15 },
    "components": { "ToggleGroup": { "allowSwitchOff": true } },
    "children": [
      { "name": "Sound", "rect": { "size": [200, 80], "anchor": [0, 0], "pos": [10, 10] },
        "components": { "Image": { "shape": "RoundedRect", "cornerRadius": 12, "fillAmount": 0.25 },
                        "Toggle": { "graphic": "Tick", "group": "..", "isOn": true } },
        "children": [ { "name": "Tick", "rect": { "inset": [4, 4, 4, 4] }, "components": { "Image": { "icon": "Tick" } } } ] },
      { "name": "Name", "rect": { "size": [400, 90] },
        "components": { "Image": {}, "InputField": { "textComponent": "Text", "placeholder": "Hint", "characterLimit": 12 } },
        "children": [ { "name": "Text", "components": { "Text": { "text": "Anna", "fontSize": 30 } } },
                      { "name": "Hint", "active": false, "components": { "Text": { "text": "Name" } } } ] },
      { "name": "Volume", "components": { "Slider": { "minValue": 0, "maxValue": 10, "wholeNumbers": true,
          "onValueChanged": [ { "target": "#mirror", "call": "SetValue", "args": "event" } ] } } },
      { "name": "Mirror", "id": "mirror", "components": { "Slider": { "maxValue": 10 } } },
      { "name": "List", "components": { "ScrollView": { "content": "Content", "horizontal": true } },
        "children": [ { "name": "Content", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMax": [0, 900] } },
                      { "name": "Row", "template": true, "components": { "Text": { "text": "row" } } } ] },
      { "name": "Reset", "components": { "Image": { "raycastTarget": false },
          "Button": { "interactable": false, "onClick": [ { "target": "../Sound", "call": "SetIsOn", "args": [false] } ] },
          "Text": { "text": "off", "enabled": false } } }
    ]
  }]
})";

class SceneLoaderDumpTest : public ::testing::Test {
protected:
    // gtest calls this before each test, so the registration is repeated within one process and
    // has to tolerate that.
    void SetUp() override { RegisterEngineTypes(); }
};

}

TEST_F(SceneLoaderDumpTest, ADumpLoadsBackIntoAnEqualTree)
{
    Scene original;
    auto loaded = SceneLoader::LoadDocument(original, Json::parse(PAGE), ".");
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    original.Step(0.016f);
    // Scene::Find gives a result around a pointer, hence the two dereferences; Find on a
    // SceneObject, used further down, gives the pointer directly.
    Json dumped = SceneLoader::Dump(**original.Find("Page"));

    Scene fresh;
    auto reloaded = SceneLoader::LoadObject(fresh, fresh.Root(), dumped);
    ASSERT_TRUE(reloaded) << reloaded.GetError().message << "\n"
                          << dumped.dump(2);
    // The copy takes the same single step as the original did before its dump, so both are
    // compared in the same state.
    fresh.Step(0.016f);
    // Comparing indented text makes a failure show the differing lines.
    EXPECT_EQ(SceneLoader::Dump(**reloaded).dump(2), dumped.dump(2));

    // The copy's references lead into the fresh scene, and its placement is the same.
    SceneObject& page = **reloaded;
    auto* toggle = page.Find("Sound")->GetComponent<Toggle>();
    // Comparing addresses proves more than equal names would: the reference must lead to the
    // copy's own child.
    EXPECT_EQ(toggle->graphic, page.Find("Sound/Tick"));
    EXPECT_EQ(toggle->group, page.GetComponent<ToggleGroup>());
    EXPECT_EQ(page.Find("List")->GetComponent<ScrollView>()->content, &page.Find("List/Content")->transform);
    EXPECT_FALSE(page.Find("Reset")->GetComponent<Text>()->enabled);
    EXPECT_TRUE(page.Find("List/Row")->IsTemplate());
    Rect before = (*original.Find("Page/Sound"))->transform.WorldRect();
    Rect after = page.Find("Sound")->transform.WorldRect();
    EXPECT_EQ(before.x, after.x);
    EXPECT_EQ(before.width, after.width);
    // Invoking the event directly runs its binding although the button is not interactable. The
    // binding calls SetIsOn(false) on ../Sound; the original's toggle staying on shows that the
    // two trees share no target.
    page.Find("Reset")->GetComponent<Button>()->onClick.Invoke();
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_TRUE((*original.Find("Page/Sound"))->GetComponent<Toggle>()->IsOn());
    // The \"event\" argument passes the new value on, so 7 set on Volume must arrive at the slider
    // with the id \"mirror\".
    page.Find("Volume")->GetComponent<Slider>()->SetValue(7);
    EXPECT_EQ(page.Find("Mirror")->GetComponent<Slider>()->Value(), 7);
}

TEST_F(SceneLoaderDumpTest, TheRectangleIsWrittenAsItsStoredFields)
{
    Scene scene;
    auto loaded = SceneLoader::LoadDocument(scene, Json::parse(PAGE), ".");
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    // With anchor and pivot at [0, 0], `pos` is the rectangle's minimum corner: offsetMin is [10,
    // 10] and offsetMax is [10 + 200, 10 + 80] = [210, 90]. The position field stays [0, 0],
    // because the offsets already contain `pos`.
    Json rect = SceneLoader::Dump(**scene.Find("Page/Sound"))["rect"];
    // The "size" shorthand is stored as anchors, offsets and a pivot at the anchor.
    EXPECT_EQ(rect, Json::parse(R"({ "anchorMin": [0, 0], "anchorMax": [0, 0], "offsetMin": [10, 10], "offsetMax": [210, 90],
        "pivot": [0, 0], "position": [0, 0], "scale": [1, 1], "rotation": 0 })"));
}
