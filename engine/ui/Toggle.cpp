#include "engine/ui/Toggle.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/ToggleGroup.h"

namespace Engine {

void Toggle::Describe(Fields<Toggle>& f)
{
    f.Inherit<Selectable>()
        .Property("isOn", &Toggle::IsOn, &Toggle::SetIsOnWithoutNotify)
        .Field("graphic", &Toggle::graphic)
        .Field("group", &Toggle::group)
        .Field("onValueChanged", &Toggle::onValueChanged)
        .Operation("SetIsOn", &Toggle::SetIsOn);
}

void Toggle::Awake()
{
    if (group)
        group->Register(*this);
    if (graphic)
        graphic->SetActive(isOn);
}

void Toggle::SetIsOn(bool value) { Apply(value, true); }
void Toggle::SetIsOnWithoutNotify(bool value) { Apply(value, false); }

void Toggle::Apply(bool value, bool notify)
{
    if (graphic)
        graphic->SetActive(value);
    if (isOn == value)
        return;
    isOn = value;
    if (value && group)
        group->NotifyToggleOn(*this);
    if (notify)
        onValueChanged.Invoke(value);
}

void Toggle::OnPointerClick(Vector2)
{
    if (!IsInteractable())
        return;
    // A group that keeps one toggle on refuses to let this one go off, and reports the value it
    // kept: a press on the chosen entry counts as choosing it again.
    if (isOn && group && !group->allowSwitchOff) {
        onValueChanged.Invoke(true);
        return;
    }
    SetIsOn(!isOn);
}

}
