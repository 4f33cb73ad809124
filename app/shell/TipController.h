#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <vector>

namespace Engine {
class CanvasGroup;
template<typename T>
class Fields;
}

namespace Core {
class Dialog;
}

namespace Controller {

// The first-run tips: one panel at a time, each tap moves on; after the last one the welcome
// dialog opens, the profile records that the tips were seen and the tips object goes away.
class TipController : public Engine::Component {
public:
    // The tip panels in the order they are shown.
    std::vector<Engine::Ref<Engine::CanvasGroup>> tips;
    // Opened after the last tip.
    Engine::Ref<Core::Dialog> welcomeDialog;
    // The tip now shown.
    int index = 0;

    // Removes the tips when they were seen before; otherwise shows the first one only.
    void Awake() override;
    // Hides the current tip and shows the next, or finishes after the last.
    void Click();
    // Says the first tip in the first frame (its labels are filled by then).
    void Update() override;

    static void Describe(Engine::Fields<TipController>& f);

private:
    void RemoveSelf();
    // Says the tip shown now, when self-voicing is on.
    void Say() const;

    bool speakPending = false;
};

}
