#pragma once

#include "app/core/EnumNames.h"
#include "engine/assets/Asset.h"
#include "engine/scene/FieldsFwd.h"

#include <cstdint>

namespace Model {

// The control pause settings of a level: the countdown length and the grade it shows.
// Shares its name with the test page (Controller::ControlPause), its exercise kind
// (Core::CountDown::ControlPause) and the level's link to these settings (TrainingData::ControlPause()).
class ControlPause : public Engine::Asset {
public:
    std::int32_t Time() const { return time; }
    Core::ControlPauseState State() const { return state; }

    static void Describe(Engine::Fields<ControlPause>& f);

    std::int32_t time = 0;
    Core::ControlPauseState state = Core::ControlPauseState::Deadly;
};

}
