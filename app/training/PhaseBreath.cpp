/*
 * Gives the breath manager the captions of a training that announces only inhale and exhale,
 * leaving the previous caption standing through both holds.
 */
#include "app/training/PhaseBreath.h"

#include "app/training/PhaseSpeech.h"
#include "engine/scene/Fields.h"

namespace Controller {

void PhaseBreath::Describe(Engine::Fields<PhaseBreath>& f)
{
    f.Inherit<Managers::BreathManager>().Field("transactions", &PhaseBreath::transactions);
}

void PhaseBreath::UpdateActionText(Core::SectorType type)
{
    std::size_t index = 0;
    switch (type) {
    case Core::SectorType::Breath:
        index = 0;
        break;
    case Core::SectorType::Exhale:
        index = 1;
        break;
    case Core::SectorType::HoldIn:
    case Core::SectorType::HoldOut:
        return;
    }
    PlayCue(type);
    Model::PhaseSpeech::Say(type);
    // A missing entry or a null one clears the caption, so the previous phase's text never stays
    // up under a new phase.
    if (index < transactions.size() && transactions[index])
        ShowCaption(transactions[index]->Value().value_or(""));
    else
        ShowCaption({});
}

}
