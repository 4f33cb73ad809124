/*
 * Describes SimpleBreath to the engine through BreathManager's fields, adding none.
 */
#include "app/training/SimpleBreath.h"

#include "engine/scene/Fields.h"

namespace Controller {

void SimpleBreath::Describe(Engine::Fields<SimpleBreath>& f)
{
    f.Inherit<Managers::BreathManager>();
}

}
