#include "app/stats/LineDiagramController.h"

#include "app/stats/LineDiagramItem.h"
#include "app/store/SaveDiagramController.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Device.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LineRenderer.h"
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <string>

namespace Controller {

using Controller::Save::Diagram;
using Controller::Save::SaveDiagramController;

void LineDiagramController::UpdateDiagram()
{
    std::vector<Diagram> entries = *SaveDiagramController::List;
    std::stable_sort(entries.begin(), entries.end(), [](const Diagram& a, const Diagram& b) { return a.date > b.date; });
    Load(entries);
    if (line)
        line->Object().SetActive(true);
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
    if (transactions.empty() || !point || !scrollRect || !scrollRect->content)
        return;
    if (!items)
        items.emplace();
    float max = std::max_element(transactions.begin(), transactions.end(), [](const Diagram& a, const Diagram& b) { return a.value < b.value; })->value;
    Engine::SceneObject& content = *scrollRect->content->Owner();
    float rectangle = float(Engine::Device::ScreenWidth()) * HEIGHT_SHARE;
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        auto& copy = content.GetScene().Instantiate(*point, content);
        copy.Object().name = "Point" + std::to_string(i + 1);
        std::optional<std::string> previousDate;
        if (i > 0)
            previousDate = (*items)[i - 1]->Date();
        copy.Initialization(transactions[i], previousDate);
        // With every value 0 (or none above it) there is no scale to divide by: such points stay
        // at the bottom instead of getting a position that is not a number.
        float height = max > 0 ? HeightInRectangle(rectangle, HeightInPercent(max, transactions[i].value)) : 0.0f;
        // The canvas grows downwards: raising the marker is a negative offset.
        if (copy.Item())
            copy.Item()->localPosition = { 0, -height };
        items->push_back(&copy);
    }
    StartRoutine(CreateLine());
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
        .Field("isLineReady", &LineDiagramController::isLineReady)
        .Operation("UpdateDiagram", &LineDiagramController::UpdateDiagram)
        .Operation("HideDiagram", &LineDiagramController::HideDiagram);
}

}
