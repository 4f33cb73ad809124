#pragma once

#include "app/shell/AppSettings.h"

#include <memory>

namespace ShellModule {

// Registers the dialogs, the notification panel, start-up, pages, tips, adverts and animations.
void RegisterTypes();

// Hands the run's settings to the shell (the support address, the store page, the advert unit),
// before the scene loads. The shell shares the value, never copies it; none (the default in
// tests that hand nothing) stands for a default settings value.
void SetUp(std::shared_ptr<const Core::AppSettings> settings);
// The settings handed to SetUp, or a default value.
const Core::AppSettings& Settings();

}
