#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace Engine {
class CanvasGroup;
class Text;
template<typename T>
class Fields;
}

namespace Model {
class StudyData;
}

namespace Controller {

// The article reader panel. The back key closes it.
class StudyViewController : public Engine::Component {
public:
    Engine::Ref<Engine::Text> title;
    Engine::Ref<Engine::Text> description;
    // This panel's canvas group, found at creation.
    Engine::Ref<Engine::CanvasGroup> group;
    bool IsVisible = false;

    void Awake() override;
    // Shows an article's title and text in the display language, from its top, and reads them
    // aloud when self-voicing is on.
    void UpdateView(const Model::StudyData& data);
    void SetVisibility(bool visible);
    // Hides an open reader and lets the study tab be pressed again.
    void HideView();
    // Hides the reader and makes the study tab not pressable (the study page is showing).
    void CloseView();
    void Update() override;

    static void Describe(Engine::Fields<StudyViewController>& f);
};

}
