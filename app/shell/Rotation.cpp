/*
 * Turns the object's rectangle with a tween on its local rotation; Stop pauses by that same
 * rectangle.
 */
#include "app/shell/Rotation.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Tweens.h"

namespace Animation {

void Rotation::Play()
{
    Engine::RectTransform* rect = &Object().transform;
    // From 90 degrees the tween covers the remaining 270 in the full `duration`.
    auto tween = Engine::Tweens::To(
        rect, [rect] { return rect->localRotation; }, [rect](float value) { rect->localRotation = value; }, FULL_TURN, duration);
    Wire(*tween, true);
}

void Rotation::Stop() { Engine::Tweens::Pause(&Object().transform); }

void Rotation::Describe(Engine::Fields<Rotation>& f) { f.Inherit<Animation>(); }

}
