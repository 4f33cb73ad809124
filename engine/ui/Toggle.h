#pragma once

#include "engine/scene/EnumNames.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Selectable.h"

namespace Engine {

class ToggleGroup;

// How a toggle without a graphic of its own draws itself: a box that is ticked, for a choice
// that stands alone, or a round button with a dot, for one of a single choice.
enum class ToggleLook { Box,
    Radio };

// An on/off switch. `graphic` (the tick or knob) is shown while it is on. In a group, turning one
// on turns the others off, and the last one on stays on unless the group allows switching off:
// a press on it then raises onValueChanged(true) again.
class Toggle : public Selectable {
public:
    Ref<SceneObject> graphic;
    Ref<ToggleGroup> group;
    ToggleLook look = ToggleLook::Box;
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

KELVARA_ENUM_NAMES(Engine::ToggleLook, "Box", "Radio")
