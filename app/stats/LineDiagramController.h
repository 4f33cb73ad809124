#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Ref.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Engine {
class LineRenderer;
class SceneObject;
class ScrollView;
class VirtualList;
template<typename T>
class Fields;
}

namespace Controller::Save {
class Diagram;
}

namespace Model {
class LineDiagramItem;
}

namespace Controller {

// The result chart: one point per stored result, oldest first, raised in proportion to its value
// (the largest at 30 % of the screen width), with a polyline through the points that follows
// them every frame once they are laid out. Built on request; it stays as built until then. When
// the scroll view is a VirtualList only the points in view exist, and the polyline runs through
// them; otherwise every point is made at once.
class LineDiagramController : public Engine::Component {
public:
    static constexpr float HEIGHT_SHARE = 0.3f;

    // Its content object receives the points.
    Engine::Ref<Engine::ScrollView> scrollRect;
    // The point template.
    Engine::Ref<Model::LineDiagramItem> point;
    Engine::Ref<Engine::LineRenderer> line;
    // Says what the chart will show; shown while it has no points.
    Engine::Ref<Engine::SceneObject> empty;
    // The points of the current chart, oldest result first; with a VirtualList, the points that
    // exist now. None before the first drawing.
    std::optional<std::vector<Engine::Ref<Model::LineDiagramItem>>> items;
    bool isLineReady = false;

    // Builds the chart from the whole history, newest first in, and shows the polyline.
    void UpdateDiagram();
    // Hides the polyline; the points stay.
    void HideDiagram();
    // Builds the chart from results given newest first; an empty list leaves the chart as it is.
    void Load(const std::vector<Controller::Save::Diagram>& transactions);
    // Removes the current chart.
    void ResetView();
    // Creates and places the points for results given oldest first.
    void CalculateHeight(const std::vector<Controller::Save::Diagram>& transactions);
    static float HeightInPercent(float max, float value);
    static float HeightInRectangle(float height, float percent);
    // Marks the polyline ready at the end of the frame in which the points were created.
    Engine::Routine CreateLine();
    // Feeds the polyline the points' current world positions.
    void Update() override;

    static void Describe(Engine::Fields<LineDiagramController>& f);

private:
    // What a point shows of its result.
    struct Point {
        std::int64_t date;
        float value;
    };
    // Builds the chart for points oldest first.
    void Build(std::vector<Point> chart);
    // Fills the point of index `index` of the current chart.
    void BindPoint(Model::LineDiagramItem& item, std::size_t index) const;
    Engine::VirtualList* List() const;
    void ShowEmptyNote();
    // Makes the point template a whole share of the list's view wide.
    void FitPointsToView(const Engine::VirtualList& list);

    std::vector<Point> points;
    // The largest value and the height it is raised to.
    float max = 0;
    float rectangle = 0;
    // The point template's width as the scene gives it.
    std::optional<float> pointWidth;
};

}
