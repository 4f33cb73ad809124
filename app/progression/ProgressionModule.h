#pragma once

namespace ProgressionModule {

// Registers the level ladder, the rewards and the exercise switching components.
void RegisterTypes();

}
