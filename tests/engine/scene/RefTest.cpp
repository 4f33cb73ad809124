/*
 * Checks that a Ref acts like a pointer while its target lives and reads as null once the target
 * is freed. Scenes are loaded from JSON, and the Watcher component in them uses its references in
 * each frame, so a reference left dangling would be followed during Step. Destroy only marks an
 * object and the end of the next Step frees it, which is why the tests step the scene between
 * destroying and checking. The last test repeats this with many rows and a pointer press that
 * spans the destruction.
 */
#include "engine/scene/Fields.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

namespace {

// Holds one reference of every kind and touches each target it still has in every frame, as
// page controllers do with their labels and rows.
class Watcher : public Component {
public:
    Ref<Image> image;
    Ref<SceneObject> panel;
    Ref<RectTransform> area;
    std::vector<Ref<Text>> labels;
    Ref<Button> selected;
    int frames = 0;
    int clicks = 0;

    void Update() override
    {
        ++frames;
        if (image)
            image->color.a = 0.5f;
        // Appending nothing still touches the object but leaves its name alone, and with it the
        // paths that lead through it.
        if (panel)
            panel->name += "";
        if (area)
            area->localScale = { 1, 1 };
        // Live passes over the labels that are gone without removing them from the list. The added
        // dots count the frames in which a label was reached.
        for (auto* label : Live(labels))
            label->text += ".";
        if (selected)
            selected->interactable = true;
    }
    void Click() { ++clicks; }

    // These names are the keys in the tests' JSON and in the output of Dump. The operation's name
    // is what a button's onClick entry calls.
    static void Describe(Fields<Watcher>& f)
    {
        f.Field("image", &Watcher::image)
            .Field("panel", &Watcher::panel)
            .Field("area", &Watcher::area)
            .Field("labels", &Watcher::labels)
            .Field("selected", &Watcher::selected)
            .Operation("Click", &Watcher::Click);
    }
};

class RefTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration has to come before Load, which looks up component types by name.
        RegisterEngineTypes();
        TypeRegistry::RegisterComponent<Watcher>("Watcher");
        EventSystem::Reset();
    }
    // Runs before the fixture's scene is destroyed, so the event system's shared state is cleared
    // while its objects still exist.
    void TearDown() override { EventSystem::Reset(); }

    // The loaded object hangs directly below the scene root, so paths to it start with its own
    // name, as in "/Page".
    SceneObject& Load(const char* text)
    {
        auto loaded = SceneLoader::LoadObject(scene, scene.Root(), Json::parse(text));
        EXPECT_TRUE(loaded) << loaded.GetError().message;
        return **loaded;
    }

    Scene scene;
};

}

TEST_F(RefTest, PointsLikeAPointerAndConvertsToItsBase)
{
    auto& object = scene.CreateObject("A");
    auto& image = object.AddComponent<Image>();
    Ref<Image> ref;
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref, nullptr);
    ref = image;
    EXPECT_TRUE(ref);
    EXPECT_EQ(ref, &image);
    EXPECT_EQ(ref.get(), &image);
    EXPECT_EQ(&*ref, &image);
    ref->cornerRadius = 3;
    EXPECT_EQ(image.cornerRadius, 3);
    // A reference of its own: clearing `ref` further down leaves `base` pointing at the image.
    Ref<Component> base = ref;
    EXPECT_EQ(base, ref);
    Ref<RectTransform> rect = &object.transform;
    EXPECT_EQ(rect, &object.transform);
    ref = nullptr;
    EXPECT_EQ(ref, nullptr);
    EXPECT_NE(base, nullptr);
}

TEST_F(RefTest, ReferencesReadAsNoneOnceTheTargetIsFreedAndDumpAsNull)
{
    // "Panel" appears twice, and the type of the field decides whether it means the object or its
    // RectTransform. "Kept" lies outside the panel and must survive.
    auto& root = Load(R"({ "name": "Page", "components": { "Watcher": {
        "image": "Panel/Icon", "panel": "Panel", "area": "Panel", "labels": ["Panel/Caption", "Kept"] } },
      "children": [
        { "name": "Panel", "children": [
            { "name": "Icon", "components": { "Image": {} } },
            { "name": "Caption", "components": { "Text": {} } } ] },
        { "name": "Kept", "components": { "Text": {} } } ] })");
    auto& watcher = *root.GetComponent<Watcher>();
    SceneObject& panel = *root.Find("Panel");
    // Held by no component, so it shows that a reference outside the scene is cleared as well.
    Ref<Component> icon = root.Find("Panel/Icon")->GetComponent<Image>();

    scene.Destroy(panel);
    // Destroying marks; the targets stay reachable until the end of the frame.
    EXPECT_EQ(watcher.panel, &panel);
    scene.Step(0.016f);
    EXPECT_EQ(watcher.frames, 1);
    EXPECT_EQ(watcher.image, nullptr);
    EXPECT_EQ(watcher.panel, nullptr);
    EXPECT_EQ(watcher.area, nullptr);
    // The slot stays in the list as null; it is Live that leaves it out.
    EXPECT_EQ(watcher.labels[0], nullptr);
    EXPECT_EQ(icon, nullptr);
    ASSERT_EQ(Live(watcher.labels).size(), 1u);

    scene.Step(0.016f);
    EXPECT_EQ(watcher.frames, 2);
    // One dot from each of the two frames, so the surviving label was still reached after its
    // neighbour in the list was freed.
    EXPECT_EQ(root.Find("Kept")->GetComponent<Text>()->text, "..");
    Json fields = SceneLoader::Dump(root)["components"]["Watcher"];
    EXPECT_EQ(fields["image"], nullptr);
    EXPECT_EQ(fields["panel"], nullptr);
    EXPECT_EQ(fields["area"], nullptr);
    // The null keeps its place in the dumped list, and the path given relative to the page comes
    // back as an absolute one.
    EXPECT_EQ(fields["labels"], Json::parse(R"([null, "/Page/Kept"])"));
}

TEST_F(RefTest, ARebuiltListNeverReachesItsDestroyedRows)
{
    constexpr int ROWS = 300;
    auto& page = Load(R"({ "name": "Page", "components": { "Watcher": {} }, "children": [
        { "name": "List", "children": [
          { "name": "Row", "template": true, "rect": { "anchor": [0, 0], "pos": [50, 50], "size": [100, 100] },
            "components": { "Image": {}, "Text": {},
              "Button": { "onClick": [ { "target": "/Page", "call": "Click" }, { "target": ".", "type": "Text", "call": "SetText", "args": ["pressed"] } ] } } } ] } ] })");
    auto& watcher = *page.GetComponent<Watcher>();
    SceneObject& list = *page.Find("List");
    SceneObject& row = *list.Find("Row");
    auto build = [&] {
        for (int i = 0; i < ROWS; ++i) {
            SceneObject& copy = scene.Instantiate(row, list);
            copy.name = "Row" + std::to_string(i);
            watcher.labels.push_back(copy.GetComponent<Text>());
        }
        // Copies are added after the template, so the last child is the row built last.
        watcher.selected = list.Children().back()->GetComponent<Button>();
    };
    build();
    scene.Step(0.016f);
    // A press starts on the topmost row; the rows go before it is released.
    EventSystem::PointerDown(scene, { 100, 100 });
    auto oldSelected = watcher.selected;
    // Destroy does not take the child out of the list at once, so the loop can go on over it. The
    // template is spared because build copies it again later.
    for (auto& child : list.Children()) {
        if (!child->IsTemplate())
            scene.Destroy(*child);
    }
    // Frees the pressed row between press and release, so the release must find no row to click.
    scene.Step(0.016f);
    EventSystem::PointerUp(scene, { 100, 100 });
    EXPECT_EQ(watcher.clicks, 0);
    EXPECT_EQ(oldSelected, nullptr);
    EXPECT_TRUE(Live(watcher.labels).empty());
    Json dumped = SceneLoader::Dump(page)["components"]["Watcher"];
    EXPECT_EQ(dumped["selected"], nullptr);
    // All 300 entries are still there, now as nulls.
    EXPECT_EQ(dumped["labels"].size(), std::size_t(ROWS));

    // Without this the new labels would be added behind the 300 dead slots.
    watcher.labels.clear();
    build();
    scene.Step(0.016f);
    EXPECT_EQ(Live(watcher.labels).size(), std::size_t(ROWS));
    // The last child is also the row in `selected`. Its button has two calls: Click on the page,
    // counted below, and SetText on the row itself.
    ASSERT_TRUE(EventSystem::Press(scene, *list.Children().back()));
    EXPECT_EQ(watcher.clicks, 1);
    EXPECT_EQ(watcher.selected->Object().GetComponent<Text>()->text, "pressed");
    // The rows' bindings to themselves were remapped into each copy; the template's stays put.
    EXPECT_EQ(row.GetComponent<Text>()->text, "");
}
