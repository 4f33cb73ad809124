#include "app/remind/RemindModule.h"

#include "engine/scene/Fields.h"

namespace RemindModule {

void RegisterTypes()
{
}

}
