#pragma once

#include "engine/scene/Component.h"

namespace Engine {
template<typename T>
class Fields;
}

namespace Core {

// Marks the welcome card; the dialog that the tips open is the Dialog on the same object.
class WelcomeDialog : public Engine::Component {
public:
    void Awake() override { }

    static void Describe(Engine::Fields<WelcomeDialog>& f);
};

}
