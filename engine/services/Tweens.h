#pragma once

#include "engine/services/Tween.h"

#include <array>
#include <functional>
#include <memory>
#include <utility>

namespace Engine {

// The tween engine: creates tweens, steps them once per frame and controls them by target.
// A target is any address that names what a tween animates (an image, a transform, a canvas
// group); Pause, Resume and Kill act on every tween of that target, whoever started it.
// Frame thread only.
//
//     Tweens::To(&image, [&] { return image.FillAmount(); }, [&](float v) { image.SetFillAmount(v); }, 1.0f, 2.0f)
//         ->SetLink(GetLifeToken())
//         .OnComplete([this] { state = State::Complete; });
class Tweens {
public:
    using Float3 = std::array<float, 3>;

    // A tween whose `apply` receives the eased position (see Tween); `begin` runs when it starts.
    static std::shared_ptr<Tween> Custom(const void* target, float duration, Tween::Apply apply, Tween::Begin begin = {});

    // Tweens a value from what `getter` returns when the tween starts to `endValue`.
    // T needs T + T, T - T and T * float (float and the vector types qualify).
    template<typename T, typename Getter, typename Setter>
    static std::shared_ptr<Tween> To(const void* target, Getter getter, Setter setter, T endValue, float duration)
    {
        auto start = std::make_shared<T>(endValue);
        return Custom(
            target, duration,
            [start, setter = std::move(setter), endValue](float position) { setter(*start + (endValue - *start) * position); },
            [start, getter = std::move(getter)] { *start = getter(); });
    }

    // Tweens a plain float variable; the variable's address is the target.
    static std::shared_ptr<Tween> To(float* value, float endValue, float duration);

    // Shakes a position around where it is when the shake starts, then puts it back there.
    // `strength` is the largest offset on each axis, `vibrato` the number of direction changes
    // per second, `randomness` (0 to 180 degrees) how far each new direction may turn away from
    // the opposite of the previous one, and `fadeOut` shrinks the offsets towards the end.
    static std::shared_ptr<Tween> Shake(const void* target, std::function<Float3()> getter, std::function<void(Float3)> setter,
        float duration, Float3 strength, int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);

    // Steps every playing tween by `deltaTime` seconds. The frame loop calls it once per frame.
    // Tweens created during the call start on the next one.
    static void Update(float deltaTime);

    // Each returns how many tweens of `target` it changed.
    static int Pause(const void* target);
    static int Resume(const void* target);
    static int Kill(const void* target);
    static void KillAll();

    // Live tweens (playing or paused) of every target, or of one.
    static int Count();
    static int Count(const void* target);
    // Whether a tween needs the coming frames (Tween::NeedsFrames): a window sleeps otherwise.
    static bool NeedFrames();
    // True when a tween of `target` is live and not paused.
    static bool IsTweening(const void* target);
};

}
