#pragma once

#include "app/core/ICountDown.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"

#include <optional>
#include <string>

namespace Engine {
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

// What every timed test page has: its clock drawn as a ring, its play control, its title and its
// result dialog, wired the same way at creation. The pages (the timed test base and the
// standalone control pause page) supply what play, the clock's updates and the end of the test do.
class TimedPage : public Engine::Component, public Interfaces::ICountDown {
public:
    // Raised with the page's record when the test ends; the page's completion handler listens.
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

    Controller::Save::Training* ActiveTraining() const override { return activeTraining; }
    // A running clock is stopped through the play control (click(false), which the page turns
    // into a held clock or an ended test) and answers true; otherwise false, with no effect.
    bool IsRunning() override;
    void Visibility(bool state) override;
    // Adopts the selected level record through the page's setter.
    void Reset() override;

    // Adopts the selected level, then subscribes OnPlay to the play control, OnCompleted to
    // ControlPauseCompleted and OnTime to the clock, in that order, and calls SetDefault.
    void Awake() override;
    // The clock at the page's starting value and the ring empty.
    virtual void SetDefault() = 0;

    static void Describe(Engine::Fields<TimedPage>& f);

protected:
    // The play control's click: true for play, false for pause or a reset of the control.
    virtual void OnPlay(bool state) = 0;
    // The test has ended; the argument is not used.
    virtual void OnCompleted(Controller::Save::Training* training) = 0;
    // The clock's value, every frame while it runs.
    virtual void OnTime(float time) = 0;

    // A countdown's ring fills as the time left falls, measured against `length` (a test of no
    // length is over at once and shows full); once the clock has passed zero the test ends.
    void CountDownTime(float time, float length);
    // The end of a countdown: the clock stops, the play button shows, `result` (if any) goes to
    // the result label, the page returns to its starting value and the result dialog opens.
    void EndCountdown(const std::optional<std::string>& result);
    void SetFill(float value);

    Controller::Save::Training* activeTraining = nullptr;
};

}
