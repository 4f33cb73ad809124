/*
 * Describes PushBreath to the engine through BreathManager's fields, adding none.
 */
#include "app/training/PushBreath.h"

#include "engine/scene/Fields.h"

namespace Controller {

void PushBreath::Describe(Engine::Fields<PushBreath>& f)
{
    f.Inherit<Managers::BreathManager>();
}

}
