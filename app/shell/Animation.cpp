/*
 * Holds what the tween animations share: starting on creation, the described settings, and the
 * link from a tween's callbacks to the scene events. A derived class supplies Play and Stop and
 * can pass its tween to Wire.
 */
#include "app/shell/Animation.h"

#include "engine/scene/Fields.h"
#include "engine/services/Tween.h"
#include "engine/ui/CanvasGroup.h"

namespace Animation {

void Animation::Awake()
{
    if (runOnAwake)
        Play();
}

void Animation::Wire(Engine::Tween& tween, bool loops)
{
    // The callbacks below capture this, so the tween is linked to the component's life.
    tween.SetLink(GetLifeToken());
    // A looping animation on a hidden page, tip or dialog keeps no window awake.
    tween.SetShown([this] { return Engine::CanvasGroup::IsVisible(Object()); });
    // Without loops, loopCount and loopType are ignored, even when the scene sets them.
    if (loops)
        tween.SetLoops(loopCount, static_cast<Engine::LoopType>(loopType));
    tween.OnStart([this] { onStart.Invoke(); });
    tween.OnStepComplete([this] { onStepComplete.Invoke(); });
    tween.OnComplete([this] { onComplete.Invoke(); });
}

void Animation::Describe(Engine::Fields<Animation>& f)
{
    f.Field("runOnAwake", &Animation::runOnAwake)
        .Field("duration", &Animation::duration)
        .Field("loopCount", &Animation::loopCount)
        .Field("loopType", &Animation::loopType)
        .Field("onComplete", &Animation::onComplete)
        .Field("onStart", &Animation::onStart)
        .Field("onStepComplete", &Animation::onStepComplete)
        .Operation("Play", &Animation::Play)
        .Operation("Stop", &Animation::Stop);
}

}
