#pragma once

#include "engine/scene/Component.h"

namespace Engine {
template<typename T>
class Fields;
}

namespace Controller {

// The link to the other application's store page (a build setting).
class GameADWController : public Engine::Component {
public:
    // Asks the system to open the store page.
    void OpenUrl();

    static void Describe(Engine::Fields<GameADWController>& f);
};

}
