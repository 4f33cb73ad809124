/*
 * Runs a countdown of the level's control pause time and ends by showing the grade stored with the
 * level. HasLength guards each use of the level data: the title, play, the length and the grade
 * depend on it. The clock's updates go through CountDownTime in the base, which raises the
 * completion that leads to OnCompleted.
 */
#include "app/timed/ControlPauseController.h"

#include "app/core/TrainingData.h"
#include "app/store/Training.h"
#include "app/training/CountdownManager.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/ui/Text.h"

namespace Controller {

void ControlPauseController::Describe(Engine::Fields<ControlPauseController>& f) { f.Inherit<Managers::TimedPage>(); }

void ControlPauseController::SetActiveTraining(Controller::Save::Training* value)
{
    activeTraining = value;
    if (actionText && activeTraining) {
        std::string number = std::to_string(activeTraining->level);
        actionText->SetText(HasLength() ? "Контрольная пауза # " + number : "Контрольная пауза недоступна на уровне " + number);
    }
    // Reset adopts the record again, so the same level can come by many times. Only a change of
    // level logs anew: levels 3, 3, 4, 3, all without data, log 3, 4 and 3.
    if (activeTraining && !HasLength() && reportedLevel != activeTraining->level) {
        reportedLevel = activeTraining->level;
        Engine::Log::Warning("Controller::ControlPauseController: level " + std::to_string(activeTraining->level)
            + " has no control pause data; the page does not run on it");
    }
    SetDefault();
}

void ControlPauseController::SetDefault()
{
    if (countdownManager)
        countdownManager->Initialize(Length());
    SetFill(0);
}

// Checks the whole chain of pointers, so Length and OnCompleted may follow it without tests of
// their own.
bool ControlPauseController::HasLength() const { return activeTraining && activeTraining->data && activeTraining->data->ControlPause(); }

void ControlPauseController::OnPlay(bool state)
{
    // Without a length there is nothing to count down; the title already says why.
    if (!countdownManager || (state && !HasLength()))
        return;
    // False gets here even without a length, so a reset of the play control can still stop the
    // clock.
    countdownManager->SetIsRunning(state);
}

void ControlPauseController::OnTime(float time) { CountDownTime(time, Length()); }

void ControlPauseController::OnCompleted(Controller::Save::Training*)
{
    // Stays empty when the level has no data, and EndCountdown then leaves the result label
    // unchanged. State() serves as an index, so the names must be in the order of the enum's
    // values.
    std::optional<std::string> grade;
    if (HasLength())
        grade = std::string(Engine::EnumNames<Core::ControlPauseState>::names[static_cast<std::size_t>(activeTraining->data->ControlPause()->State())]);
    EndCountdown(grade);
}

float ControlPauseController::Length() const { return HasLength() ? static_cast<float>(activeTraining->data->ControlPause()->Time()) : 0.0f; }

}
