/*
 * Defines the walk asset as phase lengths under their own type.
 */
#pragma once

#include "app/core/PhaseLengths.h"

namespace Model {

class WalkBreathData : public PhaseLengths {
public:
    static void Describe(Engine::Fields<WalkBreathData>& f);
};

}
