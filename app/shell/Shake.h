#pragma once

#include "app/shell/Animation.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"

namespace Engine {
class RectTransform;
}

namespace Animation {

// Shakes its object's position around where it is, fading out towards the end of each cycle.
class Shake : public Animation {
public:
    Engine::Vector2 strengthPosition { 0, 0 };
    int vibrato = 10;
    float random = 90;
    // This object's rectangle, found at creation.
    Engine::Ref<Engine::RectTransform> rect;

    void Awake() override;
    void Play() override;
    void Stop() override;

    static void Describe(Engine::Fields<Shake>& f);
};

}
