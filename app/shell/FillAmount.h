#pragma once

#include "app/shell/Animation.h"
#include "engine/scene/Ref.h"

namespace Engine {
class Image;
}

namespace Animation {

// Fills its image from the current fill amount to 1 once, with pause and resume.
class FillAmount : public Animation {
public:
    enum class State { Waiting = 0,
        Run = 1,
        Pause = 2,
        Complete = 3 };

    // Found on this object at creation.
    Engine::Ref<Engine::Image> image;
    State state = State::Waiting;

    float Duration() const { return duration; }
    void SetDuration(float value) { duration = value; }

    void Awake() override;
    void Play() override;
    void Stop() override;
    // Back to Waiting with an empty fill; a running tween goes on writing the fill.
    void Reload();
    // Pauses a running fill (false) or resumes a paused one (true); nothing in other states.
    void Actions(bool isRunning);

    static void Describe(Engine::Fields<FillAmount>& f);
};

}
