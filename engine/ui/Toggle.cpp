#include "engine/ui/Toggle.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/ToggleGroup.h"

#include <algorithm>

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
    if (isOn && group && !group->allowSwitchOff)
        return;
    SetIsOn(!isOn);
}

void ToggleGroup::Register(Toggle& toggle)
{
    std::erase_if(toggles, [](const Ref<Toggle>& member) { return !member; });
    if (std::find(toggles.begin(), toggles.end(), &toggle) == toggles.end())
        toggles.push_back(toggle);
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle)
{
    // Indices and a copy: turning a toggle off may register another one.
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        Ref<Toggle> member = toggles[i];
        if (member && member != &toggle && member->IsOn())
            member->SetIsOn(false);
    }
}

bool ToggleGroup::AnyOtherOn(const Toggle& toggle) const
{
    return std::any_of(toggles.begin(), toggles.end(), [&](const Ref<Toggle>& member) { return member && member != &toggle && member->IsOn(); });
}

}
