#pragma once

#include "app/timed/TimedPage.h"

#include <string>

namespace Managers {

// The base of the timed test pages: a stopwatch on the page's clock (which must count up), drawn
// as a ring that fills once per minute for two minutes. Play runs the clock; pause, or any reset
// of the page's play control, ends the test: the result text of the measured seconds goes to the
// result dialog and to the listeners of ControlPauseStop, and the page returns to 0.
class TimerManager : public TimedPage {
public:
    // The clock at 0 and the ring empty.
    void SetDefault() override;
    // The result text for a measured time of `value` seconds.
    virtual std::string GetResult(float value) = 0;

    static void Describe(Engine::Fields<TimerManager>& f);

protected:
    // Play runs the clock; pause ends the test.
    void OnPlay(bool state) override;
    // Stops the clock, grades the seconds, tells the listeners, returns to 0, opens the dialog.
    void OnCompleted(Controller::Save::Training* training) override;
    // Fills the ring once in each of the first two minutes.
    void OnTime(float time) override;

    // Raised after grading with the result text and the unrounded seconds.
    Engine::Event<const std::string&, float> ControlPauseStop;
};

}
