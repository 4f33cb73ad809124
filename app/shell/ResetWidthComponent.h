#pragma once

#include "engine/scene/Component.h"

namespace Engine {
template<typename T>
class Fields;
}

namespace Core {

// Rebuilds the layout of its own rectangle once, before its first frame, so that a label whose
// width comes from its text is measured before anything reads it.
class ResetWidthComponent : public Engine::Component {
public:
    void Start() override;

    static void Describe(Engine::Fields<ResetWidthComponent>& f);
};

}
