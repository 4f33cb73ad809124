#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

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
    Engine::Ref<Engine::Text> lable;
    Engine::Ref<Engine::Text> time;
    // The marker; the polyline runs through it.
    Engine::Ref<Engine::RectTransform> item;
    // Shown instead of the date when the point has the date of the point before it.
    Engine::Ref<Engine::SceneObject> line;

    Engine::RectTransform* Item() const { return item.get(); }
    // The current text of the date label.
    std::string Date() const;

    // Fills the labels from one result; `previousDate` is the date text of the point before, or
    // none for the first point.
    void Initialization(const Controller::Save::Diagram& diagram, std::optional<std::string> previousDate = std::nullopt);

    static void Describe(Engine::Fields<LineDiagramItem>& f);
};

}
