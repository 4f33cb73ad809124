/*
 * Moves a canvas group's alpha to 1 or 0 in a routine that resumes at each end of frame, and sets
 * the input switches once its loop is done.
 */
#include "app/shell/Fader.h"

#include "engine/scene/Fields.h"
#include "engine/scene/Time.h"
#include "engine/ui/CanvasGroup.h"

#include <algorithm>

void Fader::Awake() { group = GetComponent<Engine::CanvasGroup>(); }

void Fader::FadeIn() { StartRoutine(Fade(1.0f)); }

void Fader::FadeOut() { StartRoutine(Fade(0.0f)); }

Engine::Routine Fader::Fade(float target)
{
    if (!group)
        co_return;
    float time = 0;
    // Starting from the current alpha lets a fade begin midway without a jump.
    float start = group->alpha;
    while (time < duration) {
        time += Engine::Time::deltaTime;
        // The clamp stops an overshoot on the last step; from 0.2 to 1 at half the duration this
        // gives 0.6.
        group->alpha = start + (target - start) * std::min(1.0f, time / duration);
        co_await Engine::WaitForEndOfFrame {};
    }
    bool shown = target > 0;
    group->interactable = shown;
    group->blocksRaycasts = shown;
}

void Fader::Describe(Engine::Fields<Fader>& f) { f.Field("duration", &Fader::duration).Operation("FadeIn", &Fader::FadeIn).Operation("FadeOut", &Fader::FadeOut); }
