#pragma once

#include "app/core/ICountDown.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <optional>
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

namespace Controller {

// A self-contained control pause page: its clock counts down the level's control pause time
// (play runs it, pause holds it), and when it passes zero the level's stored grade is shown.
// Nothing is graded from the time and nothing is stored. On a level without control pause data
// the title says so and play does nothing.
class ControlPauseController : public Engine::Component, public Interfaces::ICountDown {
public:
    // Raised with the page's record when the countdown has passed zero.
    Engine::Event<Controller::Save::Training*> ControlPauseCompleted;
    Engine::Ref<Core::CountdownManager> countdownManager;
    Engine::Ref<Core::PlayManager> playManager;
    Engine::Ref<Engine::Image> circle;
    Engine::Ref<Engine::Text> actionText;
    Engine::Ref<Engine::CanvasGroup> canvas;
    Engine::Ref<Core::Dialog> dialogResult;
    Engine::Ref<Engine::Text> resultText;

    Core::CountDown Type() const override { return Core::CountDown::ControlPause; }
    Controller::Save::Training* ActiveTraining() const override { return activeTraining; }
    // Takes the record, shows "Контрольная пауза # N" and returns to the full length.
    void SetActiveTraining(Controller::Save::Training* value) override;
    // A running clock is held through the play control and answers true.
    bool IsRunning() override;
    void Visibility(bool state) override;
    void Reset() override;

    void Awake() override;
    // The clock at the level's control pause time and the ring empty.
    void SetDefault();
    // Whether the active level has control pause data, and so a length to count down.
    bool HasLength() const;

    static void Describe(Engine::Fields<ControlPauseController>& f);

private:
    void OnPlay(bool state);
    void OnTime(float time);
    void OnCompleted(Controller::Save::Training* training);
    float Length() const;

    Controller::Save::Training* activeTraining = nullptr;
    // The level last reported as lacking control pause data, so that it is logged once.
    std::optional<int> reportedLevel;
};

}
