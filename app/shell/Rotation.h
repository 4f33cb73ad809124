#pragma once

#include "app/shell/Animation.h"

namespace Animation {

// Turns its object once per cycle: from its current angle to 360 degrees, the same orientation
// as no rotation, so an endless restart loop spins smoothly.
class Rotation : public Animation {
public:
    static constexpr float FULL_TURN = 360.0f;

    void Play() override;
    void Stop() override;

    static void Describe(Engine::Fields<Rotation>& f);
};

}
