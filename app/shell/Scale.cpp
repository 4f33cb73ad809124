/*
 * Tweens the object's local scale, both axes towards the one `scale` value.
 */
#include "app/shell/Scale.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Tweens.h"

namespace Animation {

void Scale::Play()
{
    Engine::RectTransform* rect = &Object().transform;
    auto tween = Engine::Tweens::To(
        rect, [rect] { return rect->localScale; }, [rect](Engine::Vector2 value) { rect->localScale = value; },
        Engine::Vector2 { scale, scale }, duration);
    Wire(*tween, true);
}

// Pause is given the target and not a tween, so this must be the same rectangle that Play passed.
void Scale::Stop() { Engine::Tweens::Pause(&Object().transform); }

void Scale::Describe(Engine::Fields<Scale>& f) { f.Inherit<Animation>().Field("scale", &Scale::scale); }

}
