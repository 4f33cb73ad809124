/*
 * Tweens the rectangle's size delta from its current value to `size`. Awake finds the rectangle
 * before it may call Play, which does nothing without one.
 */
#include "app/shell/SizeDelta.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Tweens.h"

namespace Animation {

void SizeDelta::Awake()
{
    rect = &Object().transform;
    if (runOnAwake)
        Play();
}

void SizeDelta::Play()
{
    if (!rect)
        return;
    Engine::RectTransform* target = rect.get();
    // With anchors spanning 300 units, a `size` of 20 on that axis ends at 320.
    auto tween = Engine::Tweens::To(
        target, [target] { return target->SizeDelta(); }, [target](Engine::Vector2 value) { target->SetSizeDelta(value); }, size, duration);
    Wire(*tween, true);
}

void SizeDelta::Stop() { Engine::Tweens::Pause(rect.get()); }

void SizeDelta::Describe(Engine::Fields<SizeDelta>& f) { f.Inherit<Animation>().Field("size", &SizeDelta::size); }

}
