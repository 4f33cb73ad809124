/*
 * Counts down a length taken from the level and shows one fixed result once the clock passes zero.
 * Awake, OnTime and OnCompleted stand in for the base's versions, so a pause holds the clock and
 * does not end the test. SetDefault stores the length and gives it to the clock in one step, and
 * OnTime relies on both being the same when it draws the ring.
 */
#include "app/timed/MouseBreath.h"

#include "app/core/TrainingData.h"
#include "app/i18n/TranslateData.h"
#include "app/shell/Dialog.h"
#include "app/store/SaveTrainingController.h"
#include "app/training/CountdownManager.h"
#include "app/training/PlayManager.h"
#include "engine/scene/Fields.h"
#include "engine/ui/Text.h"

namespace Controller {

void MouseBreath::Describe(Engine::Fields<MouseBreath>& f)
{
    f.Inherit<Managers::TimerManager>().Field("transactions", &MouseBreath::transactions);
}

bool MouseBreath::IsRunning()
{
    if (!countdownManager || !countdownManager->IsRunning())
        return false;
    if (playManager)
        playManager->Reset();
    return true;
}

void MouseBreath::SetActiveTraining(Controller::Save::Training* value)
{
    activeTraining = value;
    if (actionText && !transactions.empty() && transactions[0])
        actionText->SetText(transactions[0]->Value().value_or(""));
    SetDefault();
}

void MouseBreath::SetDefault()
{
    // A missing record or missing level data leaves the length at 0, and the clock is still
    // initialized with it.
    const Model::TrainingData* level = activeTraining ? activeTraining->data : nullptr;
    length = 0;
    if (level)
        length = level->MouseBreathData() ? static_cast<float>(level->MouseBreathData()->Time()) : level->Breath();
    if (countdownManager)
        countdownManager->Initialize(length);
    SetFill(0);
}

std::string MouseBreath::GetResult(float) { return RESULT; }

void MouseBreath::Awake()
{
    // The base's Awake is deliberately not called: its OnPlay would complete the test on every
    // pause, and its OnTime would draw the time left as time passed.
    SetActiveTraining(Controller::Save::SaveTrainingController::GetSelectedTraining());
    if (playManager) {
        playManager->click.Add(GetLifeToken(), [this](bool state) {
            if (countdownManager)
                countdownManager->SetIsRunning(state);
        });
    }
    ControlPauseCompleted.Subscribe(this, &MouseBreath::OnCompleted);
    if (countdownManager)
        countdownManager->updateTime.Subscribe(this, &MouseBreath::OnTime);
    SetDefault();
}

void MouseBreath::OnTime(float time)
{
    if (time >= 0.0f) {
        // The ring fills as the time left falls. It is measured against the length the clock
        // started from, which is also right for a level without mouth-breath data; a test of no
        // length is over at once, so its ring shows full.
        SetFill(length > 0.0f ? 1.0f - time / length : 1.0f);
        return;
    }
    if (ControlPauseCompleted.HasSubscribers())
        ControlPauseCompleted.Invoke(ActiveTraining());
}

void MouseBreath::OnCompleted(Controller::Save::Training*)
{
    if (countdownManager)
        countdownManager->SetIsRunning(false);
    if (playManager)
        playManager->Reset();
    // Read before SetDefault, which initializes the clock again. GetResult ignores the value here,
    // but the order keeps it the finished test's time.
    if (resultText && countdownManager)
        resultText->SetText(GetResult(countdownManager->AmountTime()));
    SetDefault();
    if (dialogResult)
        dialogResult->Open();
}

}
