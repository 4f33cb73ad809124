/*
 * Registers the countdown length and the grade as named fields of the asset.
 */
#include "app/core/ControlPause.h"

#include "engine/scene/Fields.h"

namespace Model {

void ControlPause::Describe(Engine::Fields<ControlPause>& f)
{
    f.Field("time", &ControlPause::time).Field("state", &ControlPause::state);
}

}
