/*
 * Counts down a length taken from the level and ends with a fixed result. SetDefault works out the
 * length and starts the clock from it, and OnTime measures the ring against that same stored
 * value. OnPlay, OnTime and OnCompleted replace the stopwatch behaviour of TimerManager with that
 * of a countdown.
 */
#include "app/timed/MouseBreath.h"

#include "app/core/TrainingData.h"
#include "app/i18n/TranslateData.h"
#include "app/store/Training.h"
#include "app/training/CountdownManager.h"
#include "engine/scene/Fields.h"
#include "engine/ui/Text.h"

namespace Controller {

void MouseBreath::Describe(Engine::Fields<MouseBreath>& f)
{
    f.Inherit<Managers::TimerManager>().Field("transactions", &MouseBreath::transactions);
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
    const Model::TrainingData* level = activeTraining ? activeTraining->data : nullptr;
    // Set to 0 first, so that without a record the clock starts at 0 and no length remains from an
    // earlier level.
    length = 0;
    if (level)
        length = level->MouseBreathData() ? static_cast<float>(level->MouseBreathData()->Time()) : level->Breath();
    if (countdownManager)
        countdownManager->Initialize(length);
    SetFill(0);
}

std::string MouseBreath::GetResult(float) { return RESULT; }

// Must not raise the completion on false as the base does: EndCountdown resets the play control,
// which comes back here with false while the test is already ending.
void MouseBreath::OnPlay(bool state)
{
    if (countdownManager)
        countdownManager->SetIsRunning(state);
}

// The ring is measured against the length the clock started from, which is also right for a
// level without mouth-breath data.
void MouseBreath::OnTime(float time) { CountDownTime(time, length); }

void MouseBreath::OnCompleted(Controller::Save::Training*)
{
    // The time is read before EndCountdown sets the clock back. Without a clock there is no
    // result, and the label keeps its text.
    EndCountdown(countdownManager ? std::optional(GetResult(countdownManager->AmountTime())) : std::nullopt);
}

}
