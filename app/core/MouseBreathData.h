#pragma once

#include "app/core/EnumNames.h"
#include "engine/assets/Asset.h"
#include "engine/scene/FieldsFwd.h"

#include <cstdint>

namespace Model {

// The length of a level's mouth-breath test, in seconds.
class MouseBreathData : public Engine::Asset {
public:
    std::int32_t Time() const { return time; }
    static void Describe(Engine::Fields<MouseBreathData>& f);
    std::int32_t time = 0;
};

}
