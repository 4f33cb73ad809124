/*
 * Binds the names of a reward row's points and grade to its members.
 */
#include "app/core/Reward.h"

#include "engine/scene/Fields.h"

namespace Model {

void Reward::Describe(Engine::Fields<Reward>& f)
{
    f.Field("value", &Reward::value).Field("state", &Reward::state);
}

}
