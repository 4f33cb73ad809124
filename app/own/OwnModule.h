#pragma once

#include "app/own/BreathPattern.h"

#include <optional>

// The user's own breathing patterns: their store, the ring page that plays one, the list and the
// editor.
namespace OwnModule {

void RegisterTypes();
// A pattern given on the command line (`--pattern LINE`, already checked): the page adds it when
// no pattern has its name and chooses it. Set before the scene loads.
void SetUp(std::optional<Own::BreathPattern> startPattern);
const std::optional<Own::BreathPattern>& StartPattern();

}
