#pragma once

#include "app/core/Enums.h"
#include "engine/scene/EnumNames.h"

// The names of the core enumerations as scene and asset files write them ("HoldIn", "Avarage").
KELVARA_ENUM_NAMES(Core::SectorType, "Breath", "HoldIn", "Exhale", "HoldOut")
KELVARA_ENUM_NAMES(Core::BreathState, "Default", "Running", "Paused")
KELVARA_ENUM_NAMES(Core::CountDown, "Breath", "ControlPause", "WalkBreath", "MouseBreath", "PushUpBreath", "PhaseBreath", "Own")
KELVARA_ENUM_NAMES(Core::ControlPauseState, "Deadly", "Sick", "Avarage", "Trained", "Good", "VeryGood", "Astronaut", "Mage", "Demigod", "God")
