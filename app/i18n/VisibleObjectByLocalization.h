#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"

namespace Core {

// Keeps its object only on Belarusian, Russian and Ukrainian devices; deactivates it elsewhere.
class VisibleObjectByLocalization : public Engine::Component {
public:
    void Awake() override;

    static void Describe(Engine::Fields<VisibleObjectByLocalization>&) { }
};

}
