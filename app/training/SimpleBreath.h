#pragma once

#include "app/training/BreathManager.h"

namespace Controller {

// The simple breathing page.
class SimpleBreath : public Managers::BreathManager {
public:
    Core::CountDown Type() const override { return Core::CountDown::Breath; }
    // True when a phase is counting down; the page is then paused through its play control first.
    bool IsRunning() override { return PauseIfRunning(); }
    // Resets a training under way (not for the first record), then takes the level's lengths,
    // checklist, clock and caption.
    void SetActiveTraining(Controller::Save::Training* value) override { Adopt(value); }

    static void Describe(Engine::Fields<SimpleBreath>& f);
};

}
