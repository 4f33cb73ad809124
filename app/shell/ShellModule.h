#pragma once

namespace ShellModule {

// Registers the dialogs and the notification panel.
void RegisterTypes();

}
