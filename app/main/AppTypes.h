#pragma once

namespace Main {

// Registers the runtime's types and every module's, once, so that scene and asset files may name
// them. A new module adds its one line here.
void RegisterAppTypes();

}
