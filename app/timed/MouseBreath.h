#pragma once

#include "app/timed/TimerManager.h"

#include <vector>

namespace Model {
class TranslateData;
}

namespace Controller {

// The mouth-breath test: a countdown of the level's mouth-breath length (the level's inhale
// length when it has none). Play runs and pause holds the clock; when it passes zero the test
// ends with its one result. Nothing is stored.
class MouseBreath : public Managers::TimerManager {
public:
    // 0 the page title.
    std::vector<const Model::TranslateData*> transactions;

    static constexpr const char* RESULT = "Very Good";

    Core::CountDown Type() const override { return Core::CountDown::MouseBreath; }
    // A running clock is held through the play control and answers true.
    bool IsRunning() override;
    Controller::Save::Training* ActiveTraining() const override { return activeTraining; }
    // Takes the record, shows the title and returns to the full length.
    void SetActiveTraining(Controller::Save::Training* value) override;
    // The clock at the test's length and the ring empty.
    void SetDefault() override;
    // Always RESULT, which is not localized.
    std::string GetResult(float value) override;

    // Its own wiring in place of the base's: the play control runs and holds the clock.
    void Awake() override;

    // The length in seconds the clock was last initialized with.
    float Length() const { return length; }

    static void Describe(Engine::Fields<MouseBreath>& f);

private:
    void OnTime(float time);
    void OnCompleted(Controller::Save::Training* training);

    float length = 0;
};

}
