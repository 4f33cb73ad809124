#pragma once

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

#include <memory>

namespace Engine {
class Tween;
template<typename T>
class Fields;
}

namespace Animation {

// Base of the tween animations: one tween per Play, its start, cycle and completion re-raised
// as scene event lists. Play never stops an earlier tween of the same component.
class Animation : public Engine::Component {
public:
    bool runOnAwake = false;
    // Seconds of one cycle.
    float duration = 0;
    // Cycles; -1 loops endlessly.
    int loopCount = -1;
    // 0 restart, 1 back and forth, 2 incremental.
    int loopType = 0;
    // Raised when the whole tween completes (never for endless loops).
    Engine::Event<> onComplete;
    Engine::Event<> onStart;
    // Raised each time one cycle completes.
    Engine::Event<> onStepComplete;

    // Plays when runOnAwake is set.
    void Awake() override;
    virtual void Play() = 0;
    // Pauses every tween of the animated target, whoever started it.
    virtual void Stop() = 0;

    static void Describe(Engine::Fields<Animation>& f);

protected:
    // Wires the tween's callbacks to the event lists; with `loops`, also applies loopCount and
    // loopType.
    void Wire(Engine::Tween& tween, bool loops);
};

}
