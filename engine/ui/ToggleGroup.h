#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"

#include <vector>

namespace Engine {

class Toggle;

// Keeps at most one of its toggles on.
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    static void Describe(Fields<ToggleGroup>& f);

    void Register(Toggle& toggle);
    // Turns every other registered toggle off (with notification).
    void NotifyToggleOn(Toggle& toggle);
    bool AnyOtherOn(const Toggle& toggle) const;

private:
    std::vector<Ref<Toggle>> toggles;
};

}
