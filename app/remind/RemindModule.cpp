/*
 * Enters both reminder components in the type registry under fixed string names, which must match
 * wherever they are looked up.
 */
#include "app/remind/RemindModule.h"

#include "app/remind/ReminderRow.h"
#include "app/remind/ReminderSettings.h"
#include "engine/scene/Fields.h"

namespace RemindModule {

void RegisterTypes()
{
    using Engine::TypeRegistry;
    TypeRegistry::RegisterComponent<Reminders::ReminderSettings>("ReminderSettings");
    TypeRegistry::RegisterComponent<Reminders::ReminderRow>("ReminderRow");
}

}
