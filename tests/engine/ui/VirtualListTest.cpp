#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/VirtualList.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Engine;

namespace {

// A list 300 px long over rows 100 px long with 10 px between them (a stride of 110), its row
// template beside it; each bind is counted per index and writes the index into the row's label.
class VirtualListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEngineTypes();
        EventSystem::Reset();
    }

    VirtualList& Load(bool vertical, const std::string& padding = "")
    {
        std::string axis = vertical ? R"("vertical": true)" : R"("vertical": false, "horizontal": true)";
        std::string row = vertical ? R"("anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMax": [0, 100])"
                                   : R"("anchorMin": [0, 0], "anchorMax": [0, 1], "offsetMax": [100, 0])";
        std::string content = vertical ? R"("anchorMin": [0, 0], "anchorMax": [1, 0])" : R"("anchorMin": [0, 0], "anchorMax": [0, 1])";
        auto loaded = SceneLoader::LoadObject(scene, scene.Root(), Json::parse(R"({ "name": "Page", "children": [
            { "name": "List", "rect": { "anchor": [0, 0], "pos": [0, 0], "size": [300, 300], "pivot": [0, 0] },
              "components": { "VirtualList": { "content": "Rows", "spacing": 10, )"
                                                                       + axis + padding + R"( } },
              "children": [ { "name": "Rows", "rect": { )" + content + R"( } } ] },
            { "name": "Row", "template": true, "rect": { )" + row + R"( },
              "children": [ { "name": "Label", "components": { "Text": {} } } ] } ] })"));
        EXPECT_TRUE(loaded) << loaded.GetError().message;
        list = (*scene.Find("Page/List"))->GetComponent<VirtualList>();
        return *list;
    }

    void Show(std::size_t count)
    {
        list->Show({ *scene.Find("Page/Row"), count, [](std::size_t i) { return "Row" + std::to_string(i); },
            [this](SceneObject& row, std::size_t i) {
                ++binds[i];
                row.Find("Label")->GetComponent<Text>()->SetText(std::to_string(i));
            },
            [this](SceneObject&) { ++made; } });
    }

    SceneObject& Content() { return *list->content->Owner(); }
    // The names of the content's rows that are not waiting to be freed, in sibling order.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (auto& child : Content().Children()) {
            if (!child->IsDestroyRequested())
                names.push_back(child->name);
        }
        return names;
    }
    std::vector<std::string> NamesFrom(std::size_t first, std::size_t last)
    {
        std::vector<std::string> names;
        for (std::size_t i = first; i <= last; ++i)
            names.push_back("Row" + std::to_string(i));
        return names;
    }

    Scene scene;
    VirtualList* list = nullptr;
    std::map<std::size_t, int> binds;
    int made = 0;
};

}

TEST_F(VirtualListTest, RowsExistForTheViewAndTheMarginOnlyAndTheExtentHoldsThemAll)
{
    Load(true);
    Show(1000000);
    // Rows 0..2 reach into the 300 px view (row 2 ends at 320), two more follow as the margin.
    EXPECT_EQ(Names(), NamesFrom(0, 4));
    EXPECT_EQ(made, 5);
    EXPECT_EQ(Content().transform.Size().y, 1000000 * 110.0f - 10);
    EXPECT_EQ(list->MaxOffset().y, Content().transform.Size().y - 300);
    EXPECT_EQ(list->RowAt(4), Content().Find("Row4"));
    EXPECT_EQ(list->RowAt(5), nullptr);
    EXPECT_EQ(list->IndexOf("Row999999"), 999999u);
    EXPECT_FALSE(list->IndexOf("Row1000000"));
}

TEST_F(VirtualListTest, RowsArePlacedAsAFittedLayoutGroupWithTheSameSpacingAndPaddingPlacesThem)
{
    // The same rows under a layout group, for each axis, with and without padding.
    struct Case {
        bool vertical;
        const char* padding;
        const char* group;
    } cases[] = {
        { true, "", R"("spacing": 10)" },
        { false, "", R"("spacing": 10)" },
        { true, R"(, "paddingLeft": 7, "paddingTop": 30, "paddingRight": 11, "paddingBottom": 5)",
            R"("spacing": 10, "paddingLeft": 7, "paddingTop": 30, "paddingRight": 11, "paddingBottom": 5)" },
        { false, R"(, "paddingLeft": 30, "paddingTop": 7, "paddingRight": 5, "paddingBottom": 11)",
            R"("spacing": 10, "paddingLeft": 30, "paddingTop": 7, "paddingRight": 5, "paddingBottom": 11)" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.vertical ? "vertical" : "horizontal") + c.padding);
        if (auto page = scene.Find("Page")) {
            scene.Destroy(**page);
            scene.Step(0);
        }
        Load(c.vertical, c.padding);
        Show(8);
        std::string group = c.vertical ? "VerticalLayoutGroup" : "HorizontalLayoutGroup";
        auto plain = SceneLoader::LoadObject(scene, **scene.Find("Page"), Json::parse(R"({ "name": "Plain",
            "rect": { "anchor": [0, 0], "pos": [0, 0], "size": [300, 300], "pivot": [0, 0] },
            "children": [ { "name": "Rows", "rect": { )" + std::string(c.vertical ? R"("anchorMin": [0, 0], "anchorMax": [1, 0])" : R"("anchorMin": [0, 0], "anchorMax": [0, 1])")
                                                                              + R"( }, "components": { ")" + group + R"(": { )" + c.group + R"(, "fitContent": true } } } ] })"));
        ASSERT_TRUE(plain) << plain.GetError().message;
        SceneObject& rows = *(*plain)->Find("Rows");
        for (int i = 0; i < 8; ++i)
            scene.Instantiate(**scene.Find("Page/Row"), rows).name = "Row" + std::to_string(i);
        LayoutRebuilder::RebuildAll(scene.Root());
        EXPECT_EQ(Content().transform.Size(), rows.transform.Size());
        for (std::size_t i = 0; i < list->ShownCount(); ++i) {
            auto name = "Row" + std::to_string(i);
            EXPECT_EQ(Content().Find(name)->transform.WorldRect(), rows.Find(name)->transform.WorldRect()) << name;
        }
    }
}

TEST_F(VirtualListTest, ScrollingRecyclesTheRowsAndBindsOnlyTheIndicesComingIntoView)
{
    Load(true);
    Show(100);
    binds.clear();
    // One row further: the range grows to 0..5 (row 1 and the margin before it, row 5 after the
    // view's end), then moves on; rows kept in range are not bound again.
    list->SetOffset({ 0, 110 });
    EXPECT_EQ(Names(), NamesFrom(0, 5));
    list->SetOffset({ 0, 330 });
    EXPECT_EQ(Names(), NamesFrom(1, 7));
    EXPECT_EQ(binds, (std::map<std::size_t, int> { { 5, 1 }, { 6, 1 }, { 7, 1 } }));
    int before = made;
    list->SetOffset({ 0, 110 * 50 });
    EXPECT_EQ(Names(), NamesFrom(48, 54));
    EXPECT_EQ(made, before + 0);
    // The row of an index shows that index, wherever its object came from.
    for (std::size_t i = 48; i <= 54; ++i)
        EXPECT_EQ(list->RowAt(i)->Find("Label")->GetComponent<Text>()->text, std::to_string(i));
    // The end: the last rows and the margin before them, none past the count.
    list->SetNormalizedPosition({ 0, 1 });
    EXPECT_EQ(Names(), NamesFrom(95, 99));
}

TEST_F(VirtualListTest, TheEndHookRunsWhenTheLastRowArrivesAndMayShowMoreRows)
{
    Load(true);
    int ends = 0;
    list->reachedEnd = [&] {
        // A list read in pages: the next 20 rows, twice.
        if (++ends <= 2)
            Show(list->Count() + 20);
    };
    Show(20);
    EXPECT_EQ(ends, 0) << "the last row is far from the view";
    list->SetOffset({ 0, 110 * 5 });
    EXPECT_EQ(ends, 0);
    // Scrolled to the end: the hook shows 20 more rows, and the list stays where it was.
    list->SetNormalizedPosition({ 0, 1 });
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(list->Count(), 40u);
    EXPECT_EQ(Names(), NamesFrom(15, 21));
    // Moving within the shown rows away from the end and back to it: once more per arrival.
    list->SetOffset({ 0, 110 * 10 });
    EXPECT_EQ(ends, 1);
    list->SetNormalizedPosition({ 0, 1 });
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(list->Count(), 60u);
    list->SetOffset({ 0, 110 * 60 });
    EXPECT_EQ(ends, 3);
    EXPECT_EQ(list->Count(), 60u) << "no more rows: the hook showed none";
    list->SetOffset({ 0, 110 * 60 - 10 });
    EXPECT_EQ(ends, 3) << "the last row stayed in view";
}

TEST_F(VirtualListTest, ScrollToMovesTheLeastThatShowsTheWholeRow)
{
    Load(false);
    Show(50);
    struct Case {
        std::size_t index;
        float offset;
    } cases[] = {
        { 1, 0 },                 // already wholly in view: no move
        { 20, 2200 + 100 - 300 }, // below: its end at the view's end
        { 19, 2000 },             // in view after that move
        { 18, 1980 },             // partly above: its start at the view's start
        { 49, 5390 + 100 - 300 },
        { 0, 0 },
        { 50, 0 }, // no such row: no move
    };
    for (auto& c : cases) {
        list->ScrollTo(c.index);
        EXPECT_EQ(list->Offset().x, c.offset) << c.index;
        if (c.index < 50) {
            EXPECT_NE(list->RowAt(c.index), nullptr) << c.index;
        }
    }
}

TEST_F(VirtualListTest, ANewCountRebindsKeepsTheOffsetInRangeAndFreesRowsNoLongerNeeded)
{
    Load(true);
    Show(100);
    list->SetOffset({ 0, 110 * 90 });
    binds.clear();
    Show(3);
    // 320 px of rows in a 300 px view.
    EXPECT_EQ(list->Offset().y, 20);
    EXPECT_EQ(Names(), NamesFrom(0, 2));
    EXPECT_EQ(binds, (std::map<std::size_t, int> { { 0, 1 }, { 1, 1 }, { 2, 1 } }));
    // A row left over is nameless at once, so that no path finds it before it is freed.
    EXPECT_FALSE(scene.Find("//Rows/Row93"));
    Show(0);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(Content().transform.Size().y, 0);
    scene.Step(0);
    EXPECT_TRUE(Content().Children().empty());
}

TEST_F(VirtualListTest, RefreshBindsTheShownRowsAgain)
{
    Load(true);
    Show(10);
    binds.clear();
    list->Refresh();
    EXPECT_EQ(binds, (std::map<std::size_t, int> { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 } }));
    EXPECT_EQ(made, 5);
}

TEST_F(VirtualListTest, OfFindsTheListFromItsContentOrItsOwnObjectOnly)
{
    Load(true);
    Show(10);
    EXPECT_EQ(VirtualList::Of(Content()), list);
    EXPECT_EQ(VirtualList::Of(list->Object()), list);
    EXPECT_EQ(VirtualList::Of(*Content().Find("Row1")), nullptr);
    EXPECT_EQ(VirtualList::Of(**scene.Find("Page/Row")), nullptr);
}
