#pragma once

#include "app/timed/TimedPage.h"

#include <optional>

namespace Controller {

// A self-contained control pause page: its clock counts down the level's control pause time
// (play runs it, pause holds it), and when it passes zero the level's stored grade is shown.
// Nothing is graded from the time and nothing is stored. On a level without control pause data
// the title says so and play does nothing.
class ControlPauseController : public Managers::TimedPage {
public:
    Core::CountDown Type() const override { return Core::CountDown::ControlPause; }
    // Takes the record, shows "Контрольная пауза # N" and returns to the full length.
    void SetActiveTraining(Controller::Save::Training* value) override;

    // The clock at the level's control pause time and the ring empty.
    void SetDefault() override;
    // Whether the active level has control pause data, and so a length to count down.
    bool HasLength() const;

    static void Describe(Engine::Fields<ControlPauseController>& f);

protected:
    void OnPlay(bool state) override;
    void OnTime(float time) override;
    // The clock stops, the play button shows, the level's stored grade is shown and the clock
    // is back at full length.
    void OnCompleted(Controller::Save::Training* training) override;

private:
    float Length() const;

    // The level last reported as lacking control pause data, so that it is logged once.
    std::optional<int> reportedLevel;
};

}
