#pragma once

namespace Engine {

// Registers the runtime's own component and asset types with the type registry, once.
void RegisterEngineTypes();

}
