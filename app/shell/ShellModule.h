#pragma once

namespace ShellModule {

// Registers the dialogs, the notification panel, start-up, pages, tips, adverts and animations.
void RegisterTypes();

}
