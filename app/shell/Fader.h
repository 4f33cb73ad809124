#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Ref.h"

namespace Engine {
class CanvasGroup;
template<typename T>
class Fields;
}

// Fades its canvas group in or out, one step per frame. The interactable and input-blocking
// switches change only when a fade ends, one step after the alpha reaches its end.
class Fader : public Engine::Component {
public:
    // Seconds of one fade.
    float duration = 0.5f;
    // Found on this object at creation.
    Engine::Ref<Engine::CanvasGroup> group;

    void Awake() override;
    void FadeIn();
    void FadeOut();

    static void Describe(Engine::Fields<Fader>& f);

private:
    Engine::Routine Fade(float target);
};
