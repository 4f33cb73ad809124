#pragma once

#include "app/timed/TimerManager.h"

#include <vector>

namespace Model {
class TranslateData;
}

namespace Controller {

// The control pause test: a breath-hold stopwatch. The measured seconds are graded into nine
// bands, the grade is shown, and grade and seconds go to the result history. Asking whether it
// runs (IsRunning) ends a running test through the play control: it is graded, stored and shown.
// Shares its name with a level's control pause settings, the asset Model::ControlPause.
class ControlPause : public Managers::TimerManager {
public:
    // 0 the page title, 1 to 9 the grades from the shortest hold to the longest.
    std::vector<const Model::TranslateData*> transactions;

    Core::CountDown Type() const override { return Core::CountDown::ControlPause; }
    // Takes the record, shows the title and returns to 0.
    void SetActiveTraining(Controller::Save::Training* value) override;
    // The grade text of FindResult(value) in the current language.
    std::string GetResult(float value) override;

    // The entry of `transactions` (1 to 9) for a hold of `value` seconds, cut to whole seconds:
    // 10 or less is 1, then one band per 15 seconds closed at its upper bound, 116 or more is 9.
    static int FindResult(float value);

    // The base's creation step; every finished test then also stores one result.
    void Awake() override;

    static void Describe(Engine::Fields<ControlPause>& f);

private:
    std::string Text(std::size_t index) const;
};

}
