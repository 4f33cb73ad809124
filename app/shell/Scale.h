#pragma once

#include "app/shell/Animation.h"

namespace Animation {

// Scales its object uniformly to `scale` per cycle.
class Scale : public Animation {
public:
    float scale = 1;

    void Play() override;
    void Stop() override;

    static void Describe(Engine::Fields<Scale>& f);
};

}
