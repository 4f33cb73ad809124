/*
 * Passes the walk asset's field list on to the shared phase lengths.
 */
#include "app/core/WalkBreathData.h"

#include "engine/scene/Fields.h"

namespace Model {

void WalkBreathData::Describe(Engine::Fields<WalkBreathData>& f)
{
    DescribeLengths(f);
}

}
