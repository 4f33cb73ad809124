/*
 * Grades a breath-hold and stores it. When a test ends, the base class asks GetResult for the
 * text, which goes from seconds to a band number and from there to an entry of transactions. The
 * base then raises ControlPauseStop, and the listener added in Awake passes text and seconds to
 * SaveDiagramController.
 */
#include "app/timed/ControlPause.h"

#include "app/i18n/TranslateData.h"
#include "app/store/SaveDiagramController.h"
#include "engine/scene/Fields.h"
#include "engine/ui/Text.h"

namespace Controller {

void ControlPause::Describe(Engine::Fields<ControlPause>& f)
{
    f.Inherit<Managers::TimerManager>().Field("transactions", &ControlPause::transactions);
}

void ControlPause::SetActiveTraining(Controller::Save::Training* value)
{
    activeTraining = value;
    if (actionText)
        actionText->SetText(Text(0));
    SetDefault();
}

std::string ControlPause::GetResult(float value) { return Text(static_cast<std::size_t>(FindResult(value))); }

int ControlPause::FindResult(float value)
{
    int seconds = static_cast<int>(value);
    if (seconds <= 10)
        return 1;
    if (seconds >= 116)
        return 9;
    // 11 to 25 is band 2, 26 to 40 band 3, ... 101 to 115 band 8.
    return 2 + (seconds - 11) / 15;
}

void ControlPause::Awake()
{
    TimerManager::Awake();
    ControlPauseStop += [](const std::string& name, float value) { Controller::Save::SaveDiagramController::Add(name, value); };
}

std::string ControlPause::Text(std::size_t index) const
{
    // A short list or a null entry gives an empty text instead of a read past the end.
    if (index >= transactions.size() || !transactions[index])
        return {};
    return transactions[index]->Value().value_or("");
}

}
