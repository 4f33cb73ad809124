#pragma once

#include "app/core/CoreModule.h"
#include "app/i18n/I18nModule.h"
#include "app/shell/ShellModule.h"
#include "app/sound/SoundModule.h"
#include "app/training/TrainingModule.h"
#include "engine/ui/EngineTypes.h"

// The types a breathing page uses: the runtime's and those of the training module and the
// modules it builds on.
inline void RegisterTrainingTestTypes()
{
    Engine::RegisterEngineTypes();
    CoreModule::RegisterTypes();
    I18nModule::RegisterTypes();
    ShellModule::RegisterTypes();
    SoundModule::RegisterTypes();
    TrainingModule::RegisterTypes();
}
