#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Ref.h"

#include <optional>
#include <vector>

namespace Engine {
class LineRenderer;
class ScrollView;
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
// them every frame once they are laid out. Built on request; it stays as built until then.
class LineDiagramController : public Engine::Component {
public:
    static constexpr float HEIGHT_SHARE = 0.3f;

    // Its content object receives the points.
    Engine::Ref<Engine::ScrollView> scrollRect;
    // The point template.
    Engine::Ref<Model::LineDiagramItem> point;
    Engine::Ref<Engine::LineRenderer> line;
    // The points of the current chart, oldest result first. None before the first drawing.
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
};

}
