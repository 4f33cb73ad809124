#pragma once

namespace Engine {

// Easing curves for tweens: how the eased position runs from 0 to 1 as time runs from 0 to 1.
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
};

class Easing {
public:
    // The eased position for `time` in 0..1 (clamped); 0 at 0 and 1 at 1 for every curve.
    static float Evaluate(Ease ease, float time);
};

}
