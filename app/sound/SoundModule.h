#pragma once

namespace SoundModule {

// Registers the sound manager and the sound-set items of the settings.
void RegisterTypes();

}
