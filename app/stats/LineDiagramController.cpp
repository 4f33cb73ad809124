#include "app/stats/LineDiagramController.h"

#include "app/stats/LineDiagramItem.h"
#include "app/store/SaveDiagramController.h"
#include "engine/scene/Fields.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/DateTime.h"
#include "engine/services/Device.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LineRenderer.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/VirtualList.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Controller {

using Controller::Save::Diagram;
using Controller::Save::SaveDiagramController;

namespace {

std::string PointName(std::size_t index) { return "Point" + std::to_string(index + 1); }

}

Engine::VirtualList* LineDiagramController::List() const { return dynamic_cast<Engine::VirtualList*>(scrollRect.get()); }

void LineDiagramController::UpdateDiagram()
{
    // Only the dates and values are taken: a history of 100,000 results is not copied whole.
    std::vector<Point> entries;
    entries.reserve(SaveDiagramController::List->size());
    for (const Diagram& result : *SaveDiagramController::List)
        entries.push_back({ result.date, result.value });
    std::stable_sort(entries.begin(), entries.end(), [](const Point& a, const Point& b) { return a.date > b.date; });
    if (!entries.empty()) {
        if (!items)
            items.emplace();
        ResetView();
        std::reverse(entries.begin(), entries.end());
        Build(std::move(entries));
    }
    if (line)
        line->Object().SetActive(true);
    ShowEmptyNote();
}

void LineDiagramController::ShowEmptyNote()
{
    if (empty)
        empty->SetActive(points.empty());
}

void LineDiagramController::HideDiagram()
{
    if (line)
        line->Object().SetActive(false);
}

void LineDiagramController::Load(const std::vector<Diagram>& transactions)
{
    if (transactions.empty())
        return;
    if (!items)
        items.emplace();
    ResetView();
    CalculateHeight(std::vector<Diagram>(transactions.rbegin(), transactions.rend()));
}

void LineDiagramController::ResetView()
{
    if (line)
        line->SetPositionCount(0);
    isLineReady = false;
    if (items)
        items->clear();
    if (!scrollRect || !scrollRect->content)
        return;
    if (auto* list = List()) {
        list->Show({});
        return;
    }
    Engine::SceneObject& content = *scrollRect->content->Owner();
    for (auto& child : content.Children()) {
        // Hidden at once: the old points must not be found or laid out while they wait for the
        // end of the frame.
        child->SetActive(false);
        content.GetScene().Destroy(*child);
    }
}

float LineDiagramController::HeightInPercent(float max, float value) { return value * 100.0f / max; }

float LineDiagramController::HeightInRectangle(float height, float percent) { return percent / 100.0f * height; }

void LineDiagramController::CalculateHeight(const std::vector<Diagram>& transactions)
{
    std::vector<Point> chart;
    chart.reserve(transactions.size());
    for (const Diagram& result : transactions)
        chart.push_back({ result.date, result.value });
    Build(std::move(chart));
}

void LineDiagramController::Build(std::vector<Point> chart)
{
    if (chart.empty() || !point || !scrollRect || !scrollRect->content)
        return;
    if (!items)
        items.emplace();
    points = std::move(chart);
    max = std::max_element(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.value < b.value; })->value;
    rectangle = float(Engine::Device::ScreenWidth()) * HEIGHT_SHARE;
    if (auto* list = List()) {
        FitPointsToView(*list);
        Engine::Ref<LineDiagramController> self(this);
        list->Show({ &point->Object(), points.size(), PointName, [self](Engine::SceneObject& row, std::size_t index) {
                        if (auto* item = row.GetComponent<Model::LineDiagramItem>(); item && self)
                            self->BindPoint(*item, index);
                    },
            {} });
    } else {
        Engine::SceneObject& content = *scrollRect->content->Owner();
        for (std::size_t i = 0; i < points.size(); ++i) {
            auto& copy = content.GetScene().Instantiate(*point, content);
            copy.Object().name = PointName(i);
            BindPoint(copy, i);
            items->push_back(&copy);
        }
    }
    ShowEmptyNote();
    StartRoutine(CreateLine());
}

void LineDiagramController::FitPointsToView(const Engine::VirtualList& list)
{
    // The chart opens at its newest end. With points a whole share of the view wide that end
    // begins at a point's edge too, so the oldest point in view is not cut at the left.
    Engine::RectTransform& shape = point->Rect();
    if (shape.anchorMin.x != shape.anchorMax.x)
        return;
    if (!pointWidth)
        pointWidth = shape.offsetMax.x - shape.offsetMin.x;
    float view = scrollRect->Rect().Size().x - list.paddingRight + list.spacing;
    if (*pointWidth <= 0 || view <= 0)
        return;
    float whole = std::max(1.0f, std::floor(view / (*pointWidth + list.spacing)));
    shape.offsetMax.x = shape.offsetMin.x + view / whole - list.spacing;
}

void LineDiagramController::BindPoint(Model::LineDiagramItem& item, std::size_t index) const
{
    const Point& shown = points[index];
    Diagram result;
    result.date = shown.date;
    result.value = shown.value;
    // The date text of the point before, as its label shows it.
    std::optional<std::string> previousDate;
    if (index > 0)
        previousDate = item.time ? Engine::DateTime::Format(points[index - 1].date, "dd.MM.yy") : std::string();
    item.Initialization(result, previousDate);
    // With every value 0 (or none above it) there is no scale to divide by: such points stay
    // at the bottom instead of getting a position that is not a number.
    float height = max > 0 ? HeightInRectangle(rectangle, HeightInPercent(max, shown.value)) : 0.0f;
    // The canvas grows downwards: raising the marker is a negative offset.
    if (item.Item())
        item.Item()->localPosition = { 0, -height };
}

Engine::Routine LineDiagramController::CreateLine()
{
    co_await Engine::WaitForEndOfFrame {};
    // The newest results matter most: the chart opens at its right end, where the last point's
    // value and date are whole.
    if (scrollRect && scrollRect->content) {
        Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*scrollRect->content);
        scrollRect->SetNormalizedPosition({ 1, 0 });
    }
    isLineReady = true;
}

void LineDiagramController::Update()
{
    if (!isLineReady || !line || !items)
        return;
    if (auto* list = List()) {
        // The points in view and the margin beyond it: the polyline is clipped to the view.
        items->clear();
        for (std::size_t i = list->FirstShown(); i < list->FirstShown() + list->ShownCount(); ++i) {
            if (auto* row = list->RowAt(i))
                items->push_back(row->GetComponent<Model::LineDiagramItem>());
        }
    }
    std::vector<Engine::Vector3> positions;
    positions.reserve(items->size());
    for (auto& item : *items) {
        auto center = item->Item() ? item->Item()->WorldRect().Center() : item->Rect().WorldRect().Center();
        positions.push_back({ center.x, center.y, 0 });
    }
    line->positions = std::move(positions);
}

void LineDiagramController::Describe(Engine::Fields<LineDiagramController>& f)
{
    f.Field("scrollRect", &LineDiagramController::scrollRect)
        .Field("point", &LineDiagramController::point)
        .Field("line", &LineDiagramController::line)
        .Field("empty", &LineDiagramController::empty)
        .Field("isLineReady", &LineDiagramController::isLineReady)
        .Operation("UpdateDiagram", &LineDiagramController::UpdateDiagram)
        .Operation("HideDiagram", &LineDiagramController::HideDiagram);
}

}
