/*
 * Shakes its object's localPosition with a tween on the rectangle that Awake stores; Play and Stop
 * both use that reference, so Awake has to come first.
 */
#include "app/shell/Shake.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Tweens.h"

namespace Animation {

void Shake::Awake()
{
    // Set before Play, which returns at once while rect is null.
    rect = &Object().transform;
    if (runOnAwake)
        Play();
}

void Shake::Play()
{
    if (!rect)
        return;
    Engine::RectTransform* target = rect.get();
    // The shake works on three floats, so z goes in as 0 and is dropped on the way back.
    auto tween = Engine::Tweens::Shake(
        target, [target] { return Engine::Tweens::Float3 { target->localPosition.x, target->localPosition.y, 0 }; },
        [target](Engine::Tweens::Float3 value) { target->localPosition = { value[0], value[1] }; }, duration,
        { strengthPosition.x, strengthPosition.y, 0 }, vibrato, random, true);
    Wire(*tween, true);
}

void Shake::Stop() { Engine::Tweens::Pause(rect.get()); }

void Shake::Describe(Engine::Fields<Shake>& f)
{
    f.Inherit<Animation>().Field("strengthPosition", &Shake::strengthPosition).Field("vibrato", &Shake::vibrato).Field("random", &Shake::random);
}

}
