/*
 * Defines the push-up asset as phase lengths under their own type.
 */
#pragma once

#include "app/core/PhaseLengths.h"

namespace Model {

class PushUpBreathData : public PhaseLengths {
public:
    static void Describe(Engine::Fields<PushUpBreathData>& f);
};

}
