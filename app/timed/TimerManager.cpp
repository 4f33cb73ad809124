#include "app/timed/TimerManager.h"

#include "app/i18n/FocusSpeech.h"
#include "app/shell/Dialog.h"
#include "app/training/CountdownManager.h"
#include "engine/scene/Fields.h"
#include "engine/ui/Text.h"

#include <cmath>

namespace Managers {

void TimerManager::Describe(Engine::Fields<TimerManager>& f)
{
    f.Inherit<TimedPage>().Operation("SetDefault", &TimerManager::SetDefault);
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
    if (!countdownManager)
        return;
    countdownManager->SetIsRunning(false);
    float seconds = countdownManager->AmountTime();
    std::string result = GetResult(seconds);
    if (resultText)
        resultText->SetText(result);
    if (ControlPauseStop.HasSubscribers())
        ControlPauseStop.Invoke(result, countdownManager->AmountTime());
    SetDefault();
    if (dialogResult) {
        // The dialog shows the grade; the self-voicing says the whole seconds too.
        auto whole = static_cast<long long>(std::floor(seconds));
        dialogResult->spokenAfter = Model::FocusSpeech::Word("texts/SpeakSeconds", std::to_string(whole));
        dialogResult->Open();
    }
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

}
