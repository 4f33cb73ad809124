/*
 * Binds field names to the members of the per-exercise settings; the two phase-length classes
 * share one template in their base.
 */
#include "app/core/LevelAssets.h"

#include "engine/scene/Fields.h"

namespace Model {

void PushUpBreathData::Describe(Engine::Fields<PushUpBreathData>& f)
{
    // T is deduced as the derived class, so both classes bind the same four names.
    DescribeLengths(f);
}

void WalkBreathData::Describe(Engine::Fields<WalkBreathData>& f)
{
    DescribeLengths(f);
}

void MouseBreathData::Describe(Engine::Fields<MouseBreathData>& f)
{
    f.Field("time", &MouseBreathData::time);
}

void ControlPause::Describe(Engine::Fields<ControlPause>& f)
{
    f.Field("time", &ControlPause::time).Field("state", &ControlPause::state);
}

}
