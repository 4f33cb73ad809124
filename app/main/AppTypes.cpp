#include "app/main/AppTypes.h"

#include "app/community/CommunityModule.h"
#include "app/core/CoreModule.h"
#include "app/i18n/I18nModule.h"
#include "app/shell/ShellModule.h"
#include "app/sound/SoundModule.h"
#include "app/training/TrainingModule.h"
#include "engine/ui/EngineTypes.h"

namespace Main {

void RegisterAppTypes()
{
    Engine::RegisterEngineTypes();
    CoreModule::RegisterTypes();
    I18nModule::RegisterTypes();
    ShellModule::RegisterTypes();
    SoundModule::RegisterTypes();
    TrainingModule::RegisterTypes();
    CommunityModule::RegisterTypes();
}

}
