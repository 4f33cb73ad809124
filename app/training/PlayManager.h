#pragma once

#include "app/core/Enums.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"

namespace Core {

// A page's play and pause buttons. Presses become one callback, click(true) for play and
// click(false) for pause, and exactly one of the two buttons is shown for the play state.
class PlayManager : public Engine::Component {
public:
    // Raised with true for play and false for pause. Pages subscribe; so does Click.
    Engine::Event<bool> click;
    Engine::Ref<Engine::Button> play;
    Engine::Ref<Engine::Button> pause;

    // Wires the buttons to click and the display to the play state; the scene sets the buttons'
    // initial visibility.
    void Awake() override;
    // Shows the pause button for true and the play button for false.
    void Click(bool flag);
    // Pauses whatever listens (click(false)), then shows the play button.
    void Reset();

    static void Describe(Engine::Fields<PlayManager>& f);

private:
    void Show(BreathState value);

    // Carries the play state to the button display.
    Engine::Event<BreathState> state;
    Engine::Ref<Engine::CanvasGroup> playGroup;
    Engine::Ref<Engine::CanvasGroup> pauseGroup;
};

}
