/*
 * Turns linear tween time, clamped to 0..1, into an eased position with one formula per curve.
 */
#include "engine/services/Easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {

float Easing::Evaluate(Ease ease, float time)
{
    float t = std::clamp(time, 0.0f, 1.0f);
    constexpr float HALF_PI = std::numbers::pi_v<float> / 2.0f;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * HALF_PI);
    case Ease::OutSine: return std::sin(t * HALF_PI);
    case Ease::InOutSine: return -(std::cos(std::numbers::pi_v<float> * t) - 1.0f) / 2.0f;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
    // The two halves meet at t = 0.5: the first gives 2 * 0.25 = 0.5, the second 1 - 2 * 0.25 =
    // 0.5.
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
    case Ease::InOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * (1.0f - t) * (1.0f - t) * (1.0f - t);
    }
    // Reached for a value that matches no enumerator, which then runs linearly.
    return t;
}

}
