/*
 * Checks that fitting a scene to a window picks its tall or its wide canvas, and that LayoutSwitch
 * components then change the placement or the visibility of their objects. The fixture gives the
 * scene both canvas sizes; the tests load objects from JSON, call FitWindow and read back world
 * rectangles, active flags or rotations. The scene keeps its shape from one FitWindow call to the
 * next, so the order of the calls is part of what is tested.
 */
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/LayoutSwitch.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

class LayoutSwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEngineTypes();
        // The scene starts out tall, so a first fit to a tall window counts as no change.
        scene.canvasSize = { 1080, 1920 };
        scene.wideCanvasSize = Vector2 { 1920, 1080 };
    }
    SceneObject& Load(const char* json)
    {
        auto loaded = SceneLoader::LoadObject(scene, scene.Root(), Json::parse(json));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method
        // returns a reference.
        EXPECT_TRUE(loaded) << loaded.GetError().message;
        return **loaded;
    }
    Scene scene;
};

// A page inset by a bottom tab bar in a tall window, beside a left rail in a wide one.
const char* PAGE = R"({ "name": "Page", "rect": { "inset": [0, 0, 0, 190] },
    "components": { "LayoutSwitch": { "wide": { "offsetMin": [200, 0], "scale": [0.5, 0.5] } } },
    "children": [ { "name": "Box", "rect": { "anchor": [0.5, 0], "pos": [0, 100], "size": [100, 50] } } ] })";

void ExpectRect(const Rect& rect, Rect expected, const char* when)
{
    EXPECT_FLOAT_EQ(rect.x, expected.x) << when;
    EXPECT_FLOAT_EQ(rect.y, expected.y) << when;
    EXPECT_FLOAT_EQ(rect.width, expected.width) << when;
    EXPECT_FLOAT_EQ(rect.height, expected.height) << when;
}

}

TEST_F(LayoutSwitchTest, WindowShapeChoosesTheCanvasAndThePlacement)
{
    auto& page = Load(PAGE);
    std::vector<CanvasShape> raised;
    scene.shapeChanged += [&](CanvasShape shape) { raised.push_back(shape); };
    // The inset leaves 1920 - 190 = 1730 of the height. The wide placement does not carry that
    // inset over: it has the full 1080, and 1920 - 200 = 1720 of width.
    const Rect tall { 0, 0, 1080, 1730 };
    // The wide placement scales around the centre of a 1720 x 1080 rectangle.
    const Rect wide { 200 + 430, 270, 860, 540 };
    struct Step {
        Vector2 window;
        Vector2 canvas;
        Rect page;
        bool changes;
        const char* when;
    };
    // Each step starts from the shape the one before it left, so the flags hold for this order
    // only: 1920 x 1000 reports no change because 1600 x 900 was already wide.
    const Step steps[] = {
        { { 450, 800 }, { 1080, 1920 }, tall, false, "a tall window keeps the phone layout" },
        { { 1600, 900 }, { 1920, 1080 }, wide, true, "a wide window" },
        { { 1920, 1000 }, { 1920, 1080 }, wide, false, "another wide window" },
        { { 800, 800 }, { 1080, 1920 }, tall, true, "a square one is not wide" },
        { { 1280, 720 }, { 1920, 1080 }, wide, true, "wide again" },
        { { 360, 640 }, { 1080, 1920 }, tall, true, "back to tall" },
    };
    for (auto& step : steps) {
        EXPECT_EQ(scene.FitWindow(step.window), step.changes) << step.when;
        EXPECT_EQ(scene.canvasSize, step.canvas) << step.when;
        ExpectRect(page.transform.WorldRect(), step.page, step.when);
    }
    // Raised on a change of shape only.
    std::vector<CanvasShape> expected { CanvasShape::Wide, CanvasShape::Tall, CanvasShape::Wide, CanvasShape::Tall };
    // Compared before the next FitWindow, which turns the scene wide again and would add a fifth
    // entry.
    EXPECT_EQ(raised, expected);
    // The children follow their parent's rectangle: the box stays 100 px below the page's top.
    scene.FitWindow({ 1600, 900 });
    // The half scale reaches the child too: its 100 px offset counts as 50, its size becomes 50 x
    // 25, and centred it starts at 630 + 405 = 1035.
    ExpectRect(page.Children()[0]->transform.WorldRect(), { 630 + 0.5f * (860 - 50), 270 + 50, 50, 25 }, "child in the wide page");
}

TEST_F(LayoutSwitchTest, SceneWithoutWideCanvasKeepsItsLayout)
{
    scene.wideCanvasSize.reset();
    auto& page = Load(PAGE);
    scene.FitWindow({ 1600, 900 });
    EXPECT_EQ(scene.Shape(), CanvasShape::Tall);
    EXPECT_EQ(scene.canvasSize, (Vector2 { 1080, 1920 }));
    ExpectRect(page.transform.WorldRect(), { 0, 0, 1080, 1730 }, "no wide canvas");
}

TEST_F(LayoutSwitchTest, ShownInHidesTheObjectInTheOtherLayout)
{
    Load(R"({ "name": "Root", "children": [
        { "name": "Rail", "components": { "LayoutSwitch": { "shownIn": "Wide" } } },
        { "name": "Bar", "components": { "LayoutSwitch": { "shownIn": "Tall" } } },
        { "name": "Both", "components": { "LayoutSwitch": {} } } ] })");
    auto* rail = *scene.Find("Root/Rail");
    auto* bar = *scene.Find("Root/Bar");
    auto* both = *scene.Find("Root/Both");
    // No window has been fitted yet, so loading alone must already hide what belongs to the wide
    // layout.
    EXPECT_FALSE(rail->ActiveSelf());
    EXPECT_TRUE(bar->ActiveSelf());
    scene.FitWindow({ 1600, 900 });
    EXPECT_TRUE(rail->ActiveSelf());
    EXPECT_FALSE(bar->ActiveSelf());
    EXPECT_TRUE(both->ActiveSelf());
    scene.FitWindow({ 900, 1600 });
    EXPECT_FALSE(rail->ActiveSelf());
    EXPECT_TRUE(bar->ActiveSelf());
}

TEST_F(LayoutSwitchTest, ObjectWokenInAWideWindowTakesTheWidePlacement)
{
    // Fitted before the page exists: no change of shape follows the load, so the page has to read
    // the current shape when it wakes.
    scene.FitWindow({ 1600, 900 });
    auto& page = Load(PAGE);
    ExpectRect(page.transform.WorldRect(), { 630, 270, 860, 540 }, "woken wide");
    // Its tall placement is still the scene file's.
    scene.FitWindow({ 450, 800 });
    ExpectRect(page.transform.WorldRect(), { 0, 0, 1080, 1730 }, "then tall");
}

TEST_F(LayoutSwitchTest, TheRotationStaysWithTheAnimationThatTurnsTheObject)
{
    auto& spinner = Load(R"({ "name": "Spinner", "rect": { "size": [100, 100] },
        "components": { "LayoutSwitch": { "wide": { "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "rotation": 90 } } } })");
    // Set after loading, as an animation would. The 90 in the wide placement must not replace it
    // on the way in, nor may the way back restore an older angle.
    spinner.transform.localRotation = 30;
    scene.FitWindow({ 1600, 900 });
    EXPECT_EQ(spinner.transform.localRotation, 30);
    spinner.transform.localRotation = 45;
    scene.FitWindow({ 450, 800 });
    EXPECT_EQ(spinner.transform.localRotation, 45);
}
