/*
 * Tests whether a level's data carries what an exercise kind needs, and explains a refusal in a
 * dialog. Each Check overload asks the matching IsSwitchEnabled, where true means refused, and on
 * refusal hands GetInfoText to Open. The data decides the answer; AvailableFrom is a fixed table
 * that only supplies the number in the text, so changing it moves no gate.
 */
#include "app/progression/ChangeLevelComponent.h"

#include "app/core/TrainingData.h"
#include "app/i18n/TranslateData.h"
#include "app/progression/TrainingController.h"
#include "app/shell/Dialog.h"
#include "app/store/SaveTrainingController.h"
#include "engine/scene/Fields.h"
#include "engine/ui/Text.h"

namespace Controller {

void ChangeLevelComponent::Describe(Engine::Fields<ChangeLevelComponent>& f)
{
    f.Field("infoText", &ChangeLevelComponent::infoText)
        .Field("transactions", &ChangeLevelComponent::transactions)
        .Operation("Open", &ChangeLevelComponent::Open);
}

void ChangeLevelComponent::Awake() { dialog = GetComponent<Core::Dialog>(); }

bool ChangeLevelComponent::IsSwitchEnabled(Core::CountDown index)
{
    const Controller::Save::Training* record = TrainingController::Instance().SelectedTraining();
    // With no selected level the list may not be built yet, or its selection was lost on disk;
    // the selected record is then the level the pages run.
    if (!record)
        record = Controller::Save::SaveTrainingController::GetSelectedTraining();
    return IsSwitchEnabled(index, record);
}

bool ChangeLevelComponent::IsSwitchEnabled(Core::CountDown index, const Controller::Save::Training* training)
{
    // A missing record and a record without data both end as null here, and null refuses even the
    // breathing kinds, which need nothing from the data.
    const Model::TrainingData* data = training ? training->data : nullptr;
    if (!data)
        return true;
    switch (index) {
    case Core::CountDown::Breath:
    case Core::CountDown::PhaseBreath:
    case Core::CountDown::Own:
        return false;
    case Core::CountDown::ControlPause:
        return data->ControlPause() == nullptr;
    case Core::CountDown::WalkBreath:
        return data->WalkBreathData() == nullptr;
    case Core::CountDown::MouseBreath:
        return data->MouseBreathData() == nullptr;
    case Core::CountDown::PushUpBreath:
        return data->PushUpBreathData() == nullptr;
    }
    // Reached only by a value without a case above, for example one cast from an int; it counts as
    // refused.
    return true;
}

bool ChangeLevelComponent::Check(Core::CountDown index)
{
    if (!IsSwitchEnabled(index))
        return true;
    Open(GetInfoText(index));
    return false;
}

bool ChangeLevelComponent::Check(Core::CountDown index, const Controller::Save::Training* training)
{
    if (!IsSwitchEnabled(index, training))
        return true;
    Open(GetInfoText(index));
    return false;
}

std::string ChangeLevelComponent::GetInfoText(Core::CountDown index) const
{
    int level = AvailableFrom(index);
    if (level == 0)
        return {};
    // A missing, null or valueless first entry leaves the prefix empty, so walking then reads just
    // "6".
    std::string prefix = !transactions.empty() && transactions[0] ? transactions[0]->Value().value_or("") : "";
    return prefix + std::to_string(level);
}

int ChangeLevelComponent::AvailableFrom(Core::CountDown index)
{
    switch (index) {
    case Core::CountDown::WalkBreath:
        return 6;
    case Core::CountDown::MouseBreath:
        return 11;
    case Core::CountDown::PushUpBreath:
        return 16;
    default:
        return 0;
    }
}

void ChangeLevelComponent::Open(std::string text)
{
    // The text goes in before the dialog opens, and a missing text or dialog does not stop the
    // other step.
    if (infoText)
        infoText->SetText(std::move(text));
    if (dialog)
        dialog->Open();
}

}
