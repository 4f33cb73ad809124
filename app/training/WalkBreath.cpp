/*
 * Describes WalkBreath to the engine through BreathManager's fields, adding none.
 */
#include "app/training/WalkBreath.h"

#include "engine/scene/Fields.h"

namespace Controller {

void WalkBreath::Describe(Engine::Fields<WalkBreath>& f)
{
    f.Inherit<Managers::BreathManager>();
}

}
