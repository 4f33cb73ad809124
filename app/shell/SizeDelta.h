#pragma once

#include "app/shell/Animation.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"

namespace Engine {
class RectTransform;
}

namespace Animation {

// Tweens its rectangle's size delta (offsetMax - offsetMin) to `size` per cycle: the size itself
// for anchors at one point, the size beyond the anchors' span for stretched ones.
class SizeDelta : public Animation {
public:
    Engine::Vector2 size { 0, 0 };
    // This object's rectangle, found at creation.
    Engine::Ref<Engine::RectTransform> rect;

    void Awake() override;
    void Play() override;
    void Stop() override;

    static void Describe(Engine::Fields<SizeDelta>& f);
};

}
