/*
 * Drives an image's fill with a tween and tracks its progress in `state`. Play starts the tween;
 * the onStart and onComplete handlers added in Awake move the state to Run and Complete. Actions
 * switches between Run and Pause, and Reload returns to Waiting from any state.
 */
#include "app/shell/FillAmount.h"

#include "engine/scene/Fields.h"
#include "engine/services/Tweens.h"
#include "engine/ui/Image.h"

// The names follow the enumerators' order, Waiting to Complete.
KELVARA_ENUM_NAMES(Animation::FillAmount::State, "Waiting", "Run", "Pause", "Complete")

namespace Animation {

void FillAmount::Awake()
{
    image = GetComponent<Engine::Image>();
    if (runOnAwake)
        Play();
    auto token = GetLifeToken();
    onStart.Add(token, [this] { state = State::Run; });
    onComplete.Add(token, [this] { state = State::Complete; });
}

void FillAmount::Play()
{
    if (!image)
        return;
    Engine::Image* target = image.get();
    // The whole `duration` is spent on what is left: from a fill of 0.25 the remaining 0.75 takes
    // as long as a full fill would.
    auto tween = Engine::Tweens::To(
        target, [target] { return target->FillAmount(); }, [target](float value) { target->SetFillAmount(value); }, 1.0f, duration);
    Wire(*tween, false);
}

// Leaves `state` as it is; Actions is what records the pause, and it resumes only from Pause.
void FillAmount::Stop() { Engine::Tweens::Pause(image.get()); }

void FillAmount::Reload()
{
    state = State::Waiting;
    if (image)
        image->SetFillAmount(0);
}

void FillAmount::Actions(bool isRunning)
{
    if (state == State::Run && !isRunning) {
        Stop();
        state = State::Pause;
    } else if (state == State::Pause && isRunning) {
        Engine::Tweens::Resume(image.get());
        state = State::Run;
    }
}

void FillAmount::Describe(Engine::Fields<FillAmount>& f)
{
    f.Inherit<Animation>()
        .Field("state", &FillAmount::state)
        .Property("Duration", &FillAmount::Duration, &FillAmount::SetDuration)
        .Operation("Reload", &FillAmount::Reload)
        .Operation("Actions", &FillAmount::Actions);
}

}
