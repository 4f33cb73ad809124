#pragma once

#include "engine/scene/EnumNames.h"
#include "engine/scene/FieldsFwd.h"

#include <cstdint>

namespace Model {

// One row of a level's reward list: the experience points a rating earns.
struct Reward {
    enum class RewardState : std::int32_t {
        Easy = 0,
        Normal = 1,
        Hard = 2,
    };

    std::int32_t value = 0;
    RewardState state = RewardState::Easy;

    static void Describe(Engine::Fields<Reward>& f);
};

}

KELVARA_ENUM_NAMES(Model::Reward::RewardState, "Easy", "Normal", "Hard")
