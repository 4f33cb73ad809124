/*
 * Runs scroll-to steps against a page loaded from JSON and checks where the list ends up or what
 * message a failing step gives. The fixture fills the virtual list from a row template and a
 * callback that names each row, then hands the scene's frame loop to a script runner that the
 * tests drive with text. A row is looked up by its generated name, so a path may name a row that
 * has no object in the scene at that moment.
 */
#include "engine/automation/ScriptRunner.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/Text.h"
#include "engine/ui/VirtualList.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Engine;

namespace {

// A virtual list of 10,000 rows named Item<i> whose label shows i, beside a plain object.
class ScrollToStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEngineTypes();
        EventSystem::Reset();
        auto loaded = SceneLoader::LoadObject(scene, scene.Root(), Json::parse(R"({ "name": "Page", "children": [
            { "name": "List", "rect": { "anchor": [0, 0], "pos": [0, 0], "size": [400, 500], "pivot": [0, 0] },
              "components": { "VirtualList": { "content": "Items" } },
              "children": [ { "name": "Items", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0] } } ] },
            { "name": "Plain", "children": [ { "name": "Child" } ] },
            { "name": "Row", "template": true, "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMax": [0, 50] },
              "components": { "Text": {} } } ] })"));
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        list = (*scene.Find("Page/List"))->GetComponent<VirtualList>();
        // The template makes rows 50 high, so row i starts at i * 50 and the list, 500 high, shows
        // about ten at a time.
        list->Show({ *scene.Find("Page/Row"), 10000, [](std::size_t i) { return "Item" + std::to_string(i); },
            [](SceneObject& row, std::size_t i) { row.GetComponent<Text>()->SetText(std::to_string(i)); }, {} });
    }
    // Order matters: the loop is built from the scene and the runner from the loop and the stream,
    // and members are constructed in the order they are declared.
    Scene scene;
    FrameLoop loop { scene };
    std::ostringstream out;
    ScriptRunner runner { loop, 1.0f / 60, out };
    VirtualList* list = nullptr;
};

}

TEST_F(ScrollToStepTest, BringsARowOutOfViewIntoViewByTheListsPathOrByItsNameAlone)
{
    auto result = runner.RunText("scroll-to //Items/Item7000\nexpect-text //Items/Item7000 7000\nexpect-visible //Item7000\n"
                                 "scroll-to //Item12\nexpect-text //Item12 12\nscroll-to //Items/Item12\n",
        "s.kvs");
    ASSERT_TRUE(result) << result.GetError().message;
    // Coming back up from row 7000, row 12 lands at the top edge of the view: 12 * 50 = 600. The
    // last step finds it already there and leaves the offset alone.
    EXPECT_EQ(list->Offset().y, 12 * 50.0f);
    // Row 7000 has scrolled away again, and no object of that name remains.
    EXPECT_FALSE(scene.Find("//Item7000"));
}

TEST_F(ScrollToStepTest, FailsSayingWhyWhenThePathNamesNoRowOfAVirtualList)
{
    // Rows count from 0, so Item10000 is the first name past the end.
    struct Case {
        const char* step;
        const char* message;
    } cases[] = {
        { "scroll-to //Items/Item10000", "the virtual list 'Page/List' has no row named 'Item10000'" },
        { "scroll-to //Item10000", "no object at '//Item10000', and no virtual list has a row of that name" },
        { "scroll-to //Plain/Other", "no object at '//Plain/Other', and 'Page/Plain' holds no virtual list" },
        { "scroll-to //Plain/Child", "'Page/Plain/Child' is not a row of a virtual list" },
        { "scroll-to //Nowhere/Item3", "no object at '//Nowhere'" },
    };
    for (auto& c : cases) {
        auto result = runner.RunStep(c.step);
        ASSERT_FALSE(result) << c.step;
        EXPECT_EQ(result.GetError().message, c.message) << c.step;
    }
    EXPECT_EQ(list->Offset().y, 0);
}
