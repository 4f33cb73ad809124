/*
 * Exercises the statistics screens against a sandboxed store: number formatting, the line chart of
 * results, and the panel with training days, constancy and total time. A test sets the clock,
 * writes through the save controllers, calls UpdateDiagram or UpdateAnalytics, and then reads
 * texts and positions from the scene objects. The clock matters because the save calls take no
 * date, so the override must be set before each of them. The chart also needs frames: its line
 * gets its positions from FrameLoop steps after the update, not within it.
 */
#include "app/i18n/TranslateController.h"
#include "app/i18n/TranslateData.h"
#include "app/stats/AnalyticsController.h"
#include "app/stats/CultureFormat.h"
#include "app/stats/LineDiagramController.h"
#include "app/stats/LineDiagramItem.h"
#include "app/stats/StatsModule.h"
#include "app/store/SaveDiagramController.h"
#include "app/store/SaveUserController.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/DateTime.h"
#include "engine/services/Device.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/LineRenderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/VirtualList.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>

#include <cmath>

using Controller::AnalyticsController;
using Controller::LineDiagramController;
using Controller::Save::Diagram;
using Controller::Save::SaveDiagramController;
using Controller::Save::SaveUserController;
using Engine::DateTime;
using Model::CultureFormat;

namespace {

// Gives the DateTime value of a day in March 2026. The default hour is the same for each day, so
// two dates differ by whole days unless a test asks for another hour. The result is dereferenced
// unchecked, so the day and hour must form a real date.
std::int64_t At(int day, int hour = 10) { return *DateTime::FromParts(2026, 3, day, hour); }

TEST(CultureFormatTest, UpToTwoDecimalsDropsZerosAndTheLeadingDigitAndUsesTheCulturesSeparator)
{
    struct Case {
        double value;
        char separator;
        const char* text;
    } cases[] = {
        { 12.5, '.', "12.5" },
        { 12.5, ',', "12,5" },
        { 30, '.', "30" },
        { 0.25, '.', ".25" },
        { 0, '.', "" },
        { 7.126, ',', "7,13" },
        { 0.001, '.', "" },
        { 99.999, '.', "100" },
    };
    for (auto& c : cases)
        EXPECT_EQ(CultureFormat::UpToTwoDecimals(c.value, c.separator), c.text) << c.value;
    // Unlike UpToTwoDecimals, this form keeps both decimals and the leading zero, so zero stays
    // visible as "0.00".
    EXPECT_EQ(CultureFormat::TwoDecimals(12.5, ','), "12,50");
    EXPECT_EQ(CultureFormat::TwoDecimals(0, '.'), "0.00");
    // The language is passed explicitly, so these two checks hold whatever language the machine
    // runs in.
    EXPECT_EQ(CultureFormat::DecimalSeparator(Engine::SystemLanguage::Russian), ',');
    EXPECT_EQ(CultureFormat::DecimalSeparator(Engine::SystemLanguage::English), '.');
}

// Loads a small chart from scene text: a scroll view with a layout group, a point template 400
// high, and a line renderer in world space. The tests drive the chart through its controller and
// compare what the points show.
class LineDiagramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scene text names its components by type, so both sets of types are registered before
        // it is loaded.
        Engine::RegisterEngineTypes();
        StatsModule::RegisterTypes();
        Engine::Device::SetScreenWidth(1080);
        auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(R"({"name": "Chart",
            "components": {"LineDiagramController": {"scrollRect": "Scroll", "point": "Point", "line": "Line"}},
            "children": [
              {"name": "Scroll", "components": {"ScrollView": {"content": "Content", "horizontal": true, "vertical": false}},
               "children": [{"name": "Content", "components": {"HorizontalLayoutGroup": {"spacing": 10}}}]},
              {"name": "Point", "template": true, "rect": {"size": [200, 400]},
               "components": {"LineDiagramItem": {"lable": "Marker/Value", "time": "Date", "item": "Marker", "line": "SameDay"}},
               "children": [{"name": "Marker", "children": [{"name": "Value", "components": {"Text": {}}}]},
                            {"name": "Date", "components": {"Text": {}}},
                            {"name": "SameDay", "active": false}]},
              {"name": "Line", "components": {"LineRenderer": {"useWorldSpace": true}}}]})"));
        // A fatal check, since the next line dereferences the lookup of "Chart" without testing
        // it.
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        chart = (*scene.Find("Chart"))->GetComponent<LineDiagramController>();
    }
    // The override belongs to DateTime itself, not to the fixture, and would carry over into the
    // next test.
    void TearDown() override { DateTime::SetNowOverride(std::nullopt); }

    // Stores one result dated `when`. The entry takes its date from the overridden clock, and the
    // override stays in place until the next Add or TearDown.
    void Add(float value, std::int64_t when)
    {
        DateTime::SetNowOverride(when);
        SaveDiagramController::Add("grade", value);
    }
    // Returns how far each point has risen, in chart order. Rising points have a negative local y
    // here, so the sign is turned. `items` is unset until an update has found results, so call
    // this only after one.
    std::vector<float> Heights() const
    {
        std::vector<float> out;
        for (auto& item : *chart->items)
            out.push_back(-item->Item()->localPosition.y);
        return out;
    }
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> out;
        for (auto& item : *chart->items)
            out.push_back(item->lable->text);
        return out;
    }

    // Members are destroyed in reverse order: the loop, which is built on the scene, goes before
    // the scene, and the sandbox goes last.
    StoreTest::StoreSandbox sandbox;
    Engine::Scene scene;
    Engine::FrameLoop loop { scene };
    LineDiagramController* chart = nullptr;
};

TEST_F(LineDiagramTest, PointsRiseInProportionOldestFirstAndTheLineFollowsThemFromTheNextFrame)
{
    // Added out of date order: the chart sorts by date.
    Add(80, At(3));
    Add(20, At(1));
    Add(40, At(2));
    chart->UpdateDiagram();
    // The largest value sets the scale: 80 stands at 324, which is 4.05 per unit, so 20 gives 81
    // and 40 gives 162.
    EXPECT_EQ(Heights(), (std::vector<float> { 81, 162, 324 }));
    EXPECT_EQ(Labels(), (std::vector<std::string> { "20", "40", "80" }));
    EXPECT_TRUE((*scene.Find("Chart/Scroll/Content/Point2")));
    EXPECT_FALSE(chart->isLineReady);
    EXPECT_EQ(chart->line->PositionCount(), 0);
    // The first step makes the line ready; the positions are read only after a second one.
    loop.Step(0.1f);
    EXPECT_TRUE(chart->isLineReady);
    loop.Step(0.1f);
    ASSERT_EQ(chart->line->PositionCount(), 3);
    // The line uses world space, so its last position can be compared directly with the centre of
    // the newest point's marker.
    auto marker = (*chart->items)[2]->Item()->WorldRect().Center();
    EXPECT_EQ(chart->line->positions[2].x, marker.x);
    EXPECT_EQ(chart->line->positions[2].y, marker.y);
}

// Each point shows either its date or its same-day line, never both. The three results of the
// first day give one date and two lines, and the next day starts with a date again.
TEST_F(LineDiagramTest, OnlyTheFirstPointOfEachDayShowsItsDate)
{
    Add(10, At(1, 8));
    Add(11, At(1, 12));
    Add(12, At(1, 20));
    Add(13, At(2, 8));
    chart->UpdateDiagram();
    std::vector<bool> dates, lines;
    for (auto& item : *chart->items) {
        dates.push_back(item->time->Object().ActiveSelf());
        lines.push_back(item->line->ActiveSelf());
    }
    EXPECT_EQ(dates, (std::vector<bool> { true, false, false, true }));
    EXPECT_EQ(lines, (std::vector<bool> { false, true, true, false }));
    EXPECT_EQ((*chart->items)[3]->Date(), "02.03.26");
    // Date() still returns the day for a point whose date text is hidden.
    EXPECT_EQ((*chart->items)[1]->Date(), "01.03.26");
}

// With a highest value of zero there is no scale to divide by, and 0/0 would give NaN. The points
// must stay at height 0 instead, and the line must get finite positions.
TEST_F(LineDiagramTest, EveryValueZeroPlacesThePointsAtTheBottomWithEmptyLabels)
{
    Add(0, At(1));
    Add(0, At(2));
    chart->UpdateDiagram();
    EXPECT_EQ(Heights(), (std::vector<float> { 0, 0 }));
    EXPECT_EQ(Labels(), (std::vector<std::string> { "", "" }));
    loop.Step(0.1f);
    loop.Step(0.1f);
    for (auto& position : chart->line->positions)
        EXPECT_TRUE(std::isfinite(position.y));
}

TEST_F(LineDiagramTest, RebuildingReplacesTheOldPointsAndAnEmptyHistoryKeepsThemButShowsTheLine)
{
    chart->HideDiagram();
    chart->UpdateDiagram();
    // Without results the update creates no items, yet it switches the line object back on after
    // HideDiagram.
    EXPECT_FALSE(chart->items);
    EXPECT_TRUE(chart->line->Object().ActiveSelf());
    Add(5, At(1));
    chart->UpdateDiagram();
    loop.Step(0.1f);
    Add(6, At(2));
    chart->UpdateDiagram();
    loop.Step(0.1f);
    auto& content = *(*scene.Find("Chart/Scroll/Content"));
    // The first build made one point and the second made two. Three children here would mean that
    // the old point had survived the rebuild.
    ASSERT_EQ(content.Children().size(), 2u);
    EXPECT_EQ(content.Children()[0]->name, "Point1");
    EXPECT_EQ(content.Children()[1]->name, "Point2");
    chart->HideDiagram();
    EXPECT_FALSE(chart->line->Object().ActiveSelf());
    // The flag tells that the line was set up, not that it is visible: hiding the chart leaves it
    // true.
    EXPECT_TRUE(chart->isLineReady);
}

// Beyond sixteen equal keys an unstable sort reorders them: results of one moment, many more than
// that, keep their history order, and the chart then reverses the whole list to put the oldest first.
TEST_F(LineDiagramTest, ManyResultsOfOneMomentKeepTheirHistoryOrder)
{
    // The history is 60, 1 to 20, 50, 21 to 40. Sorted newest first it becomes 60, 1 to 40, 50,
    // and reversed 50, 40 down to 1, 60. The 50 sits amid the equal dates so that the sort has to
    // move an entry past them.
    std::vector<std::string> expected { "50" };
    Add(60, At(3));
    for (int i = 1; i <= 40; ++i) {
        Add(float(i), At(2));
        if (i == 20)
            Add(50, At(1));
    }
    for (int i = 40; i >= 1; --i)
        expected.push_back(std::to_string(i));
    expected.push_back("60");
    chart->UpdateDiagram();
    EXPECT_EQ(Labels(), expected);
}

TEST_F(LineDiagramTest, AListChartSaysWhatWillShowUntilItHasPointsAndOpensWithThePointsInViewWhole)
{
    // As the progress page builds it: a 920 px view over points 170 px wide.
    auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(R"({"name": "ListChart",
        "components": {"LineDiagramController": {"scrollRect": "Scroll", "point": "Point", "line": "Scroll/Line", "empty": "Empty"}},
        "children": [
          {"name": "Scroll", "rect": {"anchor": [0, 0], "pos": [50, 0], "size": [920, 600], "pivot": [0, 0]},
           "components": {"VirtualList": {"content": "Points", "horizontal": true, "vertical": false}},
           "children": [{"name": "Points", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 1], "offsetMin": [0, 0], "offsetMax": [0, 0]}},
                        {"name": "Line", "components": {"LineRenderer": {"useWorldSpace": true}}}]},
          {"name": "Empty", "components": {"Text": {"text": "Results show here"}}},
          {"name": "Point", "template": true, "rect": {"anchorMin": [0, 0], "anchorMax": [0, 1], "offsetMin": [0, 0], "offsetMax": [170, 0]},
           "components": {"LineDiagramItem": {"lable": "Marker/Value", "time": "Date", "item": "Marker", "line": "SameDay"}},
           "children": [{"name": "Marker", "children": [{"name": "Value", "components": {"Text": {}}}]},
                        {"name": "Date", "components": {"Text": {}}},
                        {"name": "SameDay", "active": false}]}]})"));
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    auto* list = (*scene.Find("ListChart"))->GetComponent<LineDiagramController>();
    auto* view = *scene.Find("ListChart/Scroll");
    auto* empty = *scene.Find("ListChart/Empty");
    loop.Step(0.1f);
    list->UpdateDiagram();
    EXPECT_TRUE(empty->ActiveSelf());
    int added = 0;
    // Five points take 850 of the 920 px, so 2 fit, 6 are the first to overflow, and 7 and 30 go
    // further. `added` carries over, so each round adds only the difference.
    for (int count : { 2, 6, 7, 30 }) {
        SCOPED_TRACE(count);
        // Days run from 1 to 28 and then start again an hour later: entry 27 falls on day 28 at 6,
        // entry 28 on day 1 at 7. Each date stays valid and distinct.
        for (; added < count; ++added)
            Add(float(10 + added), At(1 + added % 28, 6 + added / 28));
        list->UpdateDiagram();
        loop.Step(0.1f);
        loop.Step(0.1f);
        EXPECT_FALSE(empty->ActiveSelf());
        Engine::Rect shown = view->transform.WorldRect();
        auto* points = view->GetComponent<Engine::VirtualList>();
        ASSERT_NE(points, nullptr);
        // Every point that reaches into the view lies wholly in it, and the newest ends at its right.
        for (std::size_t i = points->FirstShown(); i < points->FirstShown() + points->ShownCount(); ++i) {
            Engine::Rect row = points->RowAt(i)->transform.WorldRect();
            // Rows outside the view, or reaching into it by no more than half a pixel, are passed
            // over. The same half pixel absorbs rounding in the checks below.
            if (row.x + row.width <= shown.x + 0.5f || row.x >= shown.x + shown.width - 0.5f)
                continue;
            EXPECT_GE(row.x, shown.x - 0.5f) << "point " << i;
            EXPECT_LE(row.x + row.width, shown.x + shown.width + 0.5f) << "point " << i;
        }
        if (count > 5) {
            Engine::Rect newest = points->RowAt(std::size_t(count - 1))->transform.WorldRect();
            EXPECT_NEAR(newest.x + newest.width, shown.x + shown.width, 0.5f);
        }
    }
}

// Builds the panel by hand, with three labels and three captions. The captions sit in a deque
// because the panel keeps pointers to them, and appending to a deque does not move its existing
// elements.
class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine::RegisterEngineTypes();
        StatsModule::RegisterTypes();
        for (auto* name : { "Days", "Constancy", "Time" }) {
            auto& object = scene.CreateObject(name);
            labels.push_back(&object.AddComponent<Engine::Text>());
        }
        auto& object = scene.CreateObject("Statistics");
        panel = &object.AddComponent<AnalyticsController>();
        panel->allTrainingsDay = labels[0];
        panel->constancyValue = labels[1];
        panel->amountTrainingTime = labels[2];
        for (auto* caption : { "Training days", "Constancy", "Time" }) {
            auto& data = captions.emplace_back();
            // Stored under the current language, so the panel finds its caption whatever language
            // is set.
            data.values.push_back({ Core::TranslateController::Language(), caption });
            panel->transactions.push_back(&data);
        }
    }
    void TearDown() override { DateTime::SetNowOverride(std::nullopt); }

    StoreTest::StoreSandbox sandbox;
    Engine::Scene scene;
    std::vector<Engine::Text*> labels;
    std::deque<Model::TranslateData> captions;
    AnalyticsController* panel = nullptr;
};

TEST_F(AnalyticsTest, ANewProfileShowsOneDayNoConstancyAndNoTime)
{
    DateTime::SetNowOverride(At(1));
    // Takes no date, so the clock has to be overridden first.
    SaveUserController::SetInstallDate();
    panel->UpdateAnalytics();
    char separator = CultureFormat::DecimalSeparator();
    EXPECT_EQ(labels[0]->text, "Training days 1");
    EXPECT_EQ(labels[1]->text, std::string("Constancy 0") + separator + "00%");
    EXPECT_EQ(labels[2]->text, "Time 00:00:00");
}

// Seconds are rounded to the millisecond and then cut to whole seconds: 59.9996 becomes 60.000 and
// shows a minute, 59.9994 becomes 59.999 and shows 59. Hours do not wrap at a day: 90061 is 25
// hours, 1 minute and 1 second.
TEST_F(AnalyticsTest, TotalTimeShowsWholeHoursBeyondADayRoundedToTheMillisecond)
{
    struct Case {
        float seconds;
        const char* text;
    } cases[] = { { 3725, "01:02:05" }, { 90061, "25:01:01" }, { 59.9996f, "00:01:00" }, { 59.9994f, "00:00:59" }, { 0, "00:00:00" } };
    for (auto& c : cases)
        EXPECT_EQ(AnalyticsController::Duration(c.seconds), c.text) << c.seconds;
    SaveUserController::AddTrainingTime(3725);
    panel->UpdateAnalytics();
    EXPECT_EQ(labels[2]->text, "Time 01:02:05");
}

// The expected values follow (training days - 1) / (days since install + 1): 2 days over three
// elapsed days give 1/4, or 25, and 9 days over one give 400, capped at 100. Calendar days count,
// so 23:00 on the install day is still day zero.
TEST_F(AnalyticsTest, ConstancyIsTrainedDaysOverDaysSinceInstallCappedAtOneHundred)
{
    EXPECT_DOUBLE_EQ(AnalyticsController::Constancy(1, At(1), At(1)), 0);
    EXPECT_DOUBLE_EQ(AnalyticsController::Constancy(2, At(1), At(1, 23)), 100);
    EXPECT_DOUBLE_EQ(AnalyticsController::Constancy(2, At(1), At(4)), 25);
    EXPECT_DOUBLE_EQ(AnalyticsController::Constancy(9, At(1), At(2)), 100);
    // A clock set back before the install day counts as the install day.
    EXPECT_DOUBLE_EQ(AnalyticsController::Constancy(2, At(5), At(1)), 100);
    // A caption without any translation leaves an empty text, but the space before the value
    // stays.
    captions[1].values.clear();
    DateTime::SetNowOverride(At(4));
    SaveUserController::SetInstallDate();
    panel->UpdateAnalytics();
    EXPECT_EQ(labels[1]->text, std::string(" 0") + CultureFormat::DecimalSeparator() + "00%");
}

}
