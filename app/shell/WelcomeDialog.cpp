/*
 * Supplies an empty Describe, as this marker has no fields to list.
 */
#include "app/shell/WelcomeDialog.h"

#include "engine/scene/Fields.h"

namespace Core {

void WelcomeDialog::Describe(Engine::Fields<WelcomeDialog>&) { }

}
