/*
 * Holds references to its toggles and switches the others off when one reports that it went on.
 * The calls do not recurse, because a toggle going off does not call NotifyToggleOn.
 */
#include "engine/ui/ToggleGroup.h"

#include "engine/scene/Fields.h"
#include "engine/ui/Toggle.h"

#include <algorithm>

namespace Engine {

void ToggleGroup::Describe(Fields<ToggleGroup>& f)
{
    f.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
}

void ToggleGroup::Register(Toggle& toggle)
{
    // Destroyed toggles are dropped at registration; until then the loops skip them by testing the
    // reference.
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
