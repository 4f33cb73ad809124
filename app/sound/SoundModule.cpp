/*
 * Makes the sound manager and the sound-set item known to the type registry under their plain
 * class names.
 */
#include "app/sound/SoundModule.h"

#include "app/sound/SelectSoundItem.h"
#include "app/sound/SoundManager.h"
#include "engine/scene/Fields.h"

namespace SoundModule {

void RegisterTypes()
{
    using Engine::TypeRegistry;
    TypeRegistry::RegisterComponent<Core::SoundManager>("SoundManager");
    TypeRegistry::RegisterComponent<SelectSoundItem>("SelectSoundItem");
}

}
