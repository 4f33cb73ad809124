#include "app/shell/ShellModule.h"

#include "app/shell/ConfirmationDialog.h"
#include "app/shell/Dialog.h"
#include "app/shell/NotificationManager.h"
#include "engine/scene/Fields.h"

namespace ShellModule {

void RegisterTypes()
{
    using Engine::TypeRegistry;
    TypeRegistry::RegisterComponent<Core::Dialog>("Dialog");
    TypeRegistry::RegisterComponent<Controller::ConfirmationDialog>("ConfirmationDialog");
    TypeRegistry::RegisterComponent<Core::NotificationManager>("NotificationManager");
}

}
