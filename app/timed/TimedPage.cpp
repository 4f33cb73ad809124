/*
 * Wires a test page's clock, play control and completion event to the handlers of the derived
 * page, and holds the steps countdown pages share. Clock updates reach OnTime; a countdown page
 * passes them to CountDownTime, which fills the ring or raises ControlPauseCompleted. That leads
 * to OnCompleted, where EndCountdown closes the test and returns the page to its start.
 */
#include "app/timed/TimedPage.h"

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

void TimedPage::Describe(Engine::Fields<TimedPage>& f)
{
    f.Field("countdownManager", &TimedPage::countdownManager)
        .Field("playManager", &TimedPage::playManager)
        .Field("circle", &TimedPage::circle)
        .Field("actionText", &TimedPage::actionText)
        .Field("canvas", &TimedPage::canvas)
        .Field("dialogResult", &TimedPage::dialogResult)
        .Field("resultText", &TimedPage::resultText)
        .Operation("Reset", &TimedPage::Reset)
        .Operation("Visibility", &TimedPage::Visibility);
}

bool TimedPage::IsRunning()
{
    if (!countdownManager || !countdownManager->IsRunning())
        return false;
    if (playManager)
        playManager->Reset();
    return true;
}

void TimedPage::Visibility(bool state) { Core::UIVisibility::State(canvas, state); }

// Goes through the virtual setter, so each page also renews its own title and starting value.
void TimedPage::Reset() { SetActiveTraining(Controller::Save::SaveTrainingController::GetSelectedTraining()); }

void TimedPage::Awake()
{
    // Comes before the subscriptions, so nothing raised while the record is adopted reaches this
    // page's handlers.
    SetActiveTraining(Controller::Save::SaveTrainingController::GetSelectedTraining());
    if (playManager)
        playManager->click.Subscribe(this, &TimedPage::OnPlay);
    ControlPauseCompleted.Subscribe(this, &TimedPage::OnCompleted);
    if (countdownManager)
        countdownManager->updateTime.Subscribe(this, &TimedPage::OnTime);
    SetDefault();
}

void TimedPage::CountDownTime(float time, float length)
{
    // Zero still counts as running: the ring is full, and the test ends at the first negative
    // value. With a length of 20 and 5 seconds left the fill is 1 - 5 / 20 = 0.75. The test of
    // length avoids a division by zero.
    if (time >= 0.0f) {
        SetFill(length > 0.0f ? 1.0f - time / length : 1.0f);
        return;
    }
    // The handler has to stop the clock, or the next negative time would raise the event again.
    if (ControlPauseCompleted.HasSubscribers())
        ControlPauseCompleted.Invoke(activeTraining);
}

void TimedPage::EndCountdown(const std::optional<std::string>& result)
{
    if (countdownManager)
        countdownManager->SetIsRunning(false);
    // This calls OnPlay(false) on the page, so a countdown page's OnPlay may only hold the clock
    // there.
    if (playManager)
        playManager->Reset();
    if (resultText && result)
        resultText->SetText(*result);
    // Follows the label, so a page that reads the clock for its result must do so before calling
    // EndCountdown.
    SetDefault();
    if (dialogResult)
        dialogResult->Open();
}

void TimedPage::SetFill(float value)
{
    if (circle)
        circle->SetFillAmount(value);
}

}
