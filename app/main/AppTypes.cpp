/*
 * Runs the registration of the runtime and then of each app module, in one fixed list. Nothing is
 * returned or checked.
 */
#include "app/main/AppTypes.h"

#include "app/community/CommunityModule.h"
#include "app/core/CoreModule.h"
#include "app/i18n/I18nModule.h"
#include "app/own/OwnModule.h"
#include "app/progression/ProgressionModule.h"
#include "app/remind/RemindModule.h"
#include "app/shell/ShellModule.h"
#include "app/sound/SoundModule.h"
#include "app/timed/TimedModule.h"
#include "app/stats/StatsModule.h"
#include "app/study/StudyModule.h"
#include "app/training/TrainingModule.h"
#include "engine/ui/EngineTypes.h"

namespace Main {

// Nothing here guards against a second call, so the caller has to keep it to one, before the first
// scene or asset file that names these types is read.
void RegisterAppTypes()
{
    Engine::RegisterEngineTypes();
    CoreModule::RegisterTypes();
    I18nModule::RegisterTypes();
    ShellModule::RegisterTypes();
    SoundModule::RegisterTypes();
    TrainingModule::RegisterTypes();
    TimedModule::RegisterTypes();
    ProgressionModule::RegisterTypes();
    StatsModule::RegisterTypes();
    StudyModule::RegisterTypes();
    CommunityModule::RegisterTypes();
    RemindModule::RegisterTypes();
    OwnModule::RegisterTypes();
}

}
