/*
 * Counts down the selected level's control pause time and then shows the state stored with that
 * level. Awake connects the play control to OnPlay and the clock to OnTime. A time below zero
 * raises ControlPauseCompleted, and OnCompleted answers it by stopping and rewinding the clock and
 * opening the dialog. Length is read from the active record on each use, so a new record must come
 * in through SetActiveTraining, which also sets the clock again.
 */
#include "app/timed/ControlPauseController.h"

#include "app/core/TrainingData.h"
#include "app/shell/Dialog.h"
#include "app/shell/UIVisibility.h"
#include "app/store/SaveTrainingController.h"
#include "app/training/CountdownManager.h"
#include "app/training/PlayManager.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace Controller {

void ControlPauseController::Describe(Engine::Fields<ControlPauseController>& f)
{
    f.Field("countdownManager", &ControlPauseController::countdownManager)
        .Field("playManager", &ControlPauseController::playManager)
        .Field("circle", &ControlPauseController::circle)
        .Field("actionText", &ControlPauseController::actionText)
        .Field("canvas", &ControlPauseController::canvas)
        .Field("dialogResult", &ControlPauseController::dialogResult)
        .Field("resultText", &ControlPauseController::resultText)
        .Operation("Reset", &ControlPauseController::Reset)
        .Operation("Visibility", &ControlPauseController::Visibility);
}

void ControlPauseController::SetActiveTraining(Controller::Save::Training* value)
{
    activeTraining = value;
    if (actionText && activeTraining) {
        std::string number = std::to_string(activeTraining->level);
        actionText->SetText(HasLength() ? "Контрольная пауза # " + number : "Контрольная пауза недоступна на уровне " + number);
    }
    // Only the last reported level is remembered: repeated resets on it stay quiet, but moving to
    // another level without data and back logs again.
    if (activeTraining && !HasLength() && reportedLevel != activeTraining->level) {
        reportedLevel = activeTraining->level;
        Engine::Log::Warning("Controller::ControlPauseController: level " + std::to_string(activeTraining->level)
            + " has no control pause data; the page does not run on it");
    }
    SetDefault();
}

bool ControlPauseController::IsRunning()
{
    if (!countdownManager || !countdownManager->IsRunning())
        return false;
    // The reset comes back as click(false), and OnPlay then only stops the clock, so the time left
    // is kept for the next play.
    if (playManager)
        playManager->Reset();
    return true;
}

void ControlPauseController::Visibility(bool state) { Core::UIVisibility::State(canvas, state); }

void ControlPauseController::Reset() { SetActiveTraining(Controller::Save::SaveTrainingController::GetSelectedTraining()); }

void ControlPauseController::Awake()
{
    SetActiveTraining(Controller::Save::SaveTrainingController::GetSelectedTraining());
    if (playManager)
        playManager->click.Subscribe(this, &ControlPauseController::OnPlay);
    ControlPauseCompleted.Subscribe(this, &ControlPauseController::OnCompleted);
    if (countdownManager)
        countdownManager->updateTime.Subscribe(this, &ControlPauseController::OnTime);
    SetDefault();
}

void ControlPauseController::SetDefault()
{
    if (countdownManager)
        countdownManager->Initialize(Length());
    if (circle)
        circle->SetFillAmount(0);
}

// Checks every link of the pointer chain, because Length and OnCompleted follow the whole chain on
// the strength of this test alone.
bool ControlPauseController::HasLength() const { return activeTraining && activeTraining->data && activeTraining->data->ControlPause(); }

// Only play is refused on a level without a length. A pause goes through to the clock, whatever
// the record holds.
void ControlPauseController::OnPlay(bool state)
{
    // Without a length there is nothing to count down; the title already says why.
    if (!countdownManager || (state && !HasLength()))
        return;
    countdownManager->SetIsRunning(state);
}

void ControlPauseController::OnTime(float time)
{
    // Zero still belongs to the countdown: the ring is full there, and the test ends on the first
    // time below it. With a length of 40 and 10 seconds left the fill is 1 - 10 / 40 = 0.75.
    if (time >= 0.0f) {
        float length = Length();
        if (circle)
            circle->SetFillAmount(length > 0.0f ? 1.0f - time / length : 1.0f);
        return;
    }
    if (ControlPauseCompleted.HasSubscribers())
        ControlPauseCompleted.Invoke(activeTraining);
}

void ControlPauseController::OnCompleted(Controller::Save::Training*)
{
    if (countdownManager)
        countdownManager->SetIsRunning(false);
    // The click(false) raised here only stops the clock a second time; it does not complete the
    // test again.
    if (playManager)
        playManager->Reset();
    SetDefault();
    // The state's number is the index into the enum's name table, so the two must stay in step.
    if (resultText && HasLength())
        resultText->SetText(std::string(Engine::EnumNames<Core::ControlPauseState>::names[static_cast<std::size_t>(activeTraining->data->ControlPause()->State())]));
    if (dialogResult)
        dialogResult->Open();
}

float ControlPauseController::Length() const { return HasLength() ? static_cast<float>(activeTraining->data->ControlPause()->Time()) : 0.0f; }

}
