#include "app/timed/TimedModule.h"

#include "app/timed/ControlPause.h"
#include "app/timed/ControlPauseController.h"
#include "app/timed/MouseBreath.h"
#include "engine/scene/Fields.h"

namespace TimedModule {

void RegisterTypes()
{
    using Engine::TypeRegistry;
    // The level data asset of the same name holds "ControlPause"; scenes name the test page in full.
    TypeRegistry::RegisterComponent<Controller::ControlPause>("Controller.ControlPause");
    TypeRegistry::RegisterComponent<Controller::MouseBreath>("MouseBreath");
    TypeRegistry::RegisterComponent<Controller::ControlPauseController>("ControlPauseController");
}

}
