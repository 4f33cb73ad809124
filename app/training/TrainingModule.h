#pragma once

namespace TrainingModule {

// Registers the breathing engine's components: sectors, play control, clock, checklist and the
// breathing pages.
void RegisterTypes();

}
