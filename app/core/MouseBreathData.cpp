/*
 * Lists the one stored field of the mouth-breath asset under its file name.
 */
#include "app/core/MouseBreathData.h"

#include "engine/scene/Fields.h"

namespace Model {

void MouseBreathData::Describe(Engine::Fields<MouseBreathData>& f)
{
    f.Field("time", &MouseBreathData::time);
}

}
