#pragma once

#include "engine/scene/Ref.h"
#include "engine/ui/Selectable.h"

namespace Engine {

class ToggleGroup;

// An on/off switch. `graphic` (the tick or knob) is shown while it is on. In a group, turning one
// on turns the others off, and the last one on stays on unless the group allows switching off:
// a press on it then raises onValueChanged(true) again.
class Toggle : public Selectable {
public:
    Ref<SceneObject> graphic;
    Ref<ToggleGroup> group;
    Event<bool> onValueChanged;

    void Draw(DrawContext& context) const override;
    bool IsOn() const { return isOn; }
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);

    void Awake() override;
    void OnPointerClick(Vector2) override;

    static void Describe(Fields<Toggle>& f);

private:
    void Apply(bool value, bool notify);
    bool isOn = false;
};

}
