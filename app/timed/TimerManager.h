#pragma once

#include "app/core/ICountDown.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <string>

namespace Engine {
template<typename T> class Fields;
class CanvasGroup;
class Image;
class Text;
}
namespace Core {
class CountdownManager;
class Dialog;
class PlayManager;
}

namespace Managers {

// The base of the timed test pages: a stopwatch on the page's clock (which must count up), drawn
// as a ring that fills once per minute for two minutes. Play runs the clock; pause, or any reset
// of the page's play control, ends the test: the result text of the measured seconds goes to the
// result dialog and to the listeners of ControlPauseStop, and the page returns to 0.
class TimerManager : public Engine::Component, public Interfaces::ICountDown {
public:
    // Raised with the page's record when the test ends; the base's completion handler listens.
    Engine::Event<Controller::Save::Training*> ControlPauseCompleted;
    Engine::Ref<Core::CountdownManager> countdownManager;
    Engine::Ref<Core::PlayManager> playManager;
    // The ring; its fill runs from 0 to 1.
    Engine::Ref<Engine::Image> circle;
    // The page's title.
    Engine::Ref<Engine::Text> actionText;
    Engine::Ref<Engine::CanvasGroup> canvas;
    Engine::Ref<Core::Dialog> dialogResult;
    // The label inside the result dialog.
    Engine::Ref<Engine::Text> resultText;

    void Visibility(bool state) override;
    // Adopts the selected level record through the page's setter.
    void Reset() override;

    // Adopts the selected level, follows the play control and the clock, and goes to 0.
    void Awake() override;
    // The clock at 0 and the ring empty.
    virtual void SetDefault();
    // The result text for a measured time of `value` seconds.
    virtual std::string GetResult(float value) = 0;

    static void Describe(Engine::Fields<TimerManager>& f);

protected:
    // Play runs the clock; pause ends the test.
    void OnPlay(bool state);
    // Stops the clock, grades the seconds, tells the listeners, returns to 0, opens the dialog.
    void OnCompleted(Controller::Save::Training* training);
    // Fills the ring once in each of the first two minutes.
    void OnTime(float time);
    void SetFill(float value);

    // Raised after grading with the result text and the unrounded seconds.
    Engine::Event<const std::string&, float> ControlPauseStop;
    Controller::Save::Training* activeTraining = nullptr;
};

}
