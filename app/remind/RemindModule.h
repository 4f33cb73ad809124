#pragma once

namespace RemindModule {

// Registers the reminder settings of the settings page.
void RegisterTypes();

}
