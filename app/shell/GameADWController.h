#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace Engine {
template<typename T>
class Fields;
class Text;
}

namespace Controller {

// The link to the other application's store page (a build setting).
class GameADWController : public Engine::Component {
public:
    // The notice shown while the last link could not be opened (the one the support link uses).
    Engine::Ref<Engine::Text> linkNotice;

    // Asks the system to open the store page; when nothing can open it, says so in the log and
    // shows `linkNotice`.
    void OpenUrl();

    static void Describe(Engine::Fields<GameADWController>& f);
};

}
