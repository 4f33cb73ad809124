#include "engine/ui/ToggleGroup.h"

#include "engine/scene/Fields.h"

namespace Engine {

void ToggleGroup::Describe(Fields<ToggleGroup>& f)
{
    f.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
}

}
