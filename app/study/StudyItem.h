#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace Engine {
class Button;
class SceneObject;
class Text;
template<typename T>
class Fields;
}

namespace Controller {
class StudyViewController;
}

namespace Controller::Save {
class Training;
}

namespace Model {

// One row of the study list: the article's title, its level and a lock marker while the article
// is not available. A tap opens the article, or the lock dialog while it is locked.
class StudyItem : public Engine::Component {
public:
    Engine::Ref<Engine::Text> title;
    Engine::Ref<Engine::Text> level;
    Engine::Ref<Engine::SceneObject> lockImage;
    // The button on this row, found at creation.
    Engine::Ref<Engine::Button> button;
    // The row's level record (records live as long as the process).
    Controller::Save::Training* training = nullptr;

    void Awake() override;
    // Fills the row from a level record that has an article.
    void UpdateItem(Controller::Save::Training& record);
    // Connects the row's button to the reader. The lock is checked at the moment of the tap.
    void SetView(Controller::StudyViewController* view);

    // Whether the row's article can be read now: it is marked open or its level is.
    bool IsAvailable() const;

    static void Describe(Engine::Fields<StudyItem>& f);
};

}
