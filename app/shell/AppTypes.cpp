#include "app/shell/AppTypes.h"

#include "engine/ui/EngineTypes.h"

namespace Shell {

void RegisterAppTypes()
{
    Engine::RegisterEngineTypes();
}

}
