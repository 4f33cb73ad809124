#pragma once

namespace Shell {

// Registers the runtime's types and every application component and asset type, once, so that
// scene and asset files may name them.
void RegisterAppTypes();

}
