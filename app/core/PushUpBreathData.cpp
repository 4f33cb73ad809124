/*
 * Passes the push-up asset's field list on to the shared phase lengths.
 */
#include "app/core/PushUpBreathData.h"

#include "engine/scene/Fields.h"

namespace Model {

void PushUpBreathData::Describe(Engine::Fields<PushUpBreathData>& f)
{
    DescribeLengths(f);
}

}
