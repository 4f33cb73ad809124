/*
 * Runs a stopwatch page from play to result. click(true) starts the clock; click(false) raises
 * ControlPauseCompleted, and OnCompleted stops the clock, asks the derived page's GetResult for
 * the text, informs ControlPauseStop and rewinds. OnTime only draws the ring and never ends a
 * test.
 */
#include "app/timed/TimerManager.h"

#include "app/shell/Dialog.h"
#include "app/shell/UIVisibility.h"
#include "app/store/SaveTrainingController.h"
#include "app/training/CountdownManager.h"
#include "app/training/PlayManager.h"
#include "engine/scene/Fields.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace Managers {

void TimerManager::Describe(Engine::Fields<TimerManager>& f)
{
    f.Field("countdownManager", &TimerManager::countdownManager)
        .Field("playManager", &TimerManager::playManager)
        .Field("circle", &TimerManager::circle)
        .Field("actionText", &TimerManager::actionText)
        .Field("canvas", &TimerManager::canvas)
        .Field("dialogResult", &TimerManager::dialogResult)
        .Field("resultText", &TimerManager::resultText)
        .Operation("Reset", &TimerManager::Reset)
        .Operation("Visibility", &TimerManager::Visibility)
        .Operation("SetDefault", &TimerManager::SetDefault);
}

void TimerManager::Visibility(bool state) { Core::UIVisibility::State(canvas, state); }

void TimerManager::Reset() { SetActiveTraining(Controller::Save::SaveTrainingController::GetSelectedTraining()); }

void TimerManager::Awake()
{
    SetActiveTraining(Controller::Save::SaveTrainingController::GetSelectedTraining());
    if (playManager)
        playManager->click.Subscribe(this, &TimerManager::OnPlay);
    ControlPauseCompleted.Subscribe(this, &TimerManager::OnCompleted);
    if (countdownManager)
        countdownManager->updateTime.Subscribe(this, &TimerManager::OnTime);
    // A virtual call, so a page that overrides SetDefault starts from its own length.
    SetDefault();
}

void TimerManager::SetDefault()
{
    if (countdownManager)
        countdownManager->Initialize(0);
    SetFill(0);
}

void TimerManager::OnPlay(bool state)
{
    if (state) {
        if (countdownManager)
            countdownManager->SetIsRunning(true);
        return;
    }
    // There is no paused state: pausing ends the test.
    if (ControlPauseCompleted.HasSubscribers())
        ControlPauseCompleted.Invoke(ActiveTraining());
}

void TimerManager::OnCompleted(Controller::Save::Training*)
{
    // Without a clock there is no time to grade, so a pause produces no result and opens no
    // dialog.
    if (!countdownManager)
        return;
    // Stopped first, so that the grade and the listeners below work from the same time.
    countdownManager->SetIsRunning(false);
    std::string result = GetResult(countdownManager->AmountTime());
    if (resultText)
        resultText->SetText(result);
    if (ControlPauseStop.HasSubscribers())
        ControlPauseStop.Invoke(result, countdownManager->AmountTime());
    // Has to follow the listeners, since Initialize(0) discards the time they are given.
    SetDefault();
    if (dialogResult)
        dialogResult->Open();
}

void TimerManager::OnTime(float time)
{
    if (time < 0.0f)
        return;
    // 30 seconds fill half the ring, 60 fill it, and 90 give 1.5 - 1 = 0.5 on the second round.
    float minutes = time / 60.0f;
    // The image holds fills above 1 at 1, so from two minutes on the ring stays full.
    SetFill(minutes <= 1.0f ? minutes : minutes - 1.0f);
}

void TimerManager::SetFill(float value)
{
    if (circle)
        circle->SetFillAmount(value);
}

}
