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
    // Takes the record, shows the title and returns to the full length.
    void SetActiveTraining(Controller::Save::Training* value) override;
    // The clock at the test's length and the ring empty.
    void SetDefault() override;
    // Always RESULT, which is not localized.
    std::string GetResult(float value) override;

    // The length in seconds the clock was last initialized with.
    float Length() const { return length; }

    static void Describe(Engine::Fields<MouseBreath>& f);

protected:
    // Play runs and pause holds the clock; the test ends only when the clock passes zero.
    void OnPlay(bool state) override;
    void OnTime(float time) override;
    // The clock stops, the play button shows, RESULT is shown and the clock is back at full length.
    void OnCompleted(Controller::Save::Training* training) override;

private:
    float length = 0;
};

}
