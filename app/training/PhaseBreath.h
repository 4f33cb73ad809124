#pragma once

#include "app/training/BreathManager.h"

#include <vector>

namespace Controller {

// Inhale and exhale only: both holds have length 0 and pass silently in about two frames each,
// with the inhale or exhale caption left up. Its clock and credited time leave the holds out.
class PhaseBreath : public Managers::BreathManager {
public:
    // Captions: 0 inhale, 1 exhale.
    std::vector<const Model::TranslateData*> transactions;

    Core::CountDown Type() const override { return Core::CountDown::PhaseBreath; }
    // True when a phase is counting down; the page is then paused through its play control first.
    bool IsRunning() override { return PauseIfRunning(); }
    void SetActiveTraining(Controller::Save::Training* value) override { Adopt(value); }

    using Managers::BreathManager::UpdateActionText;
    // The cue and caption of the inhale or the exhale; the holds show and play nothing.
    void UpdateActionText(Core::SectorType type) override;

    static void Describe(Engine::Fields<PhaseBreath>& f);
};

}
