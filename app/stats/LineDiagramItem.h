#pragma once

#include "engine/scene/Component.h"

#include <optional>
#include <string>

namespace Engine {
class RectTransform;
class SceneObject;
class Text;
template<typename T>
class Fields;
}

namespace Controller::Save {
class Diagram;
}

namespace Model {

// One point of the result chart: the value label, the date label (shown on the first point of
// each day) and the marker that the chart raises by the value.
class LineDiagramItem : public Engine::Component {
public:
    Engine::Text* lable = nullptr;
    Engine::Text* time = nullptr;
    // The marker; the polyline runs through it.
    Engine::RectTransform* item = nullptr;
    // Shown instead of the date when the point has the date of the point before it.
    Engine::SceneObject* line = nullptr;

    Engine::RectTransform* Item() const { return item; }
    // The current text of the date label.
    std::string Date() const;

    // Fills the labels from one result; `previousDate` is the date text of the point before, or
    // none for the first point.
    void Initialization(const Controller::Save::Diagram& diagram, std::optional<std::string> previousDate = std::nullopt);

    static void Describe(Engine::Fields<LineDiagramItem>& f);
};

}
