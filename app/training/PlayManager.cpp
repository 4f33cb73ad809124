/*
 * Turns button presses into a display change through two chained events. A press raises click,
 * Click maps the flag to a BreathState and raises state, and Show swaps the two canvas groups.
 * Awake makes both subscriptions and looks up the groups, so the chain works only after it has
 * run.
 */
#include "app/training/PlayManager.h"

#include "app/shell/UIVisibility.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"

namespace Core {

void PlayManager::Describe(Engine::Fields<PlayManager>& f)
{
    f.Field("click", &PlayManager::click)
        .Field("play", &PlayManager::play)
        .Field("pause", &PlayManager::pause)
        .Operation("Click", &PlayManager::Click)
        .Operation("Reset", &PlayManager::Reset);
}

void PlayManager::Awake()
{
    auto press = [this](bool flag) {
        if (click.HasSubscribers())
            click.Invoke(flag);
    };
    if (play)
        play->onClick.Add(GetLifeToken(), [press] { press(true); });
    if (pause)
        pause->onClick.Add(GetLifeToken(), [press] { press(false); });
    playGroup = play ? play->GetComponent<Engine::CanvasGroup>() : nullptr;
    pauseGroup = pause ? pause->GetComponent<Engine::CanvasGroup>() : nullptr;
    state.Subscribe(this, &PlayManager::Show);
    click.Subscribe(this, &PlayManager::Click);
}

void PlayManager::Click(bool flag)
{
    state.Invoke(flag ? BreathState::Running : BreathState::Paused);
}

void PlayManager::Reset()
{
    // Once Awake has run, click(false) already reaches Show as Paused; the Default raised next
    // leaves the same button visible.
    if (click.HasSubscribers())
        click.Invoke(false);
    if (state.HasSubscribers())
        state.Invoke(BreathState::Default);
}

void PlayManager::Show(BreathState value)
{
    switch (value) {
    case BreathState::Running:
        UIVisibility::State(playGroup.get(), false);
        UIVisibility::State(pauseGroup.get(), true);
        break;
    case BreathState::Default:
        UIVisibility::State(playGroup.get(), true);
        UIVisibility::State(pauseGroup.get(), false);
        break;
    // Paused lands here and looks the same as Default.
    default:
        UIVisibility::State(pauseGroup.get(), false);
        UIVisibility::State(playGroup.get(), true);
        break;
    }
}

}
