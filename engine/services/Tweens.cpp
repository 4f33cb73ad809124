/*
 * Keeps one list of tweens for the whole program, steps it in Update and answers questions about
 * it. The factories append a tween and hand back a shared pointer, so the list keeps a tween alive
 * even when its creator drops it. Calls by target only change the state of tweens; ended ones stay
 * in the list until the sweep at the end of Update, which is why counts and searches test for
 * active tweens. Nothing locks the list, so all calls belong on one thread.
 */
#include "engine/services/Tweens.h"

#include "engine/services/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Engine {

namespace {

struct TweenState {
    std::vector<std::shared_ptr<Tween>> tweens;
    // True while Update walks the list, so a callback that calls Update again returns at once
    // instead of stepping tweens twice and erasing entries under the outer loop.
    bool updating = false;
};

TweenState& State()
{
    // Built on first use, so it exists even for a tween created while other static objects are
    // being set up.
    static TweenState state;
    return state;
}

// Offsets from the shake's origin: the first and the last are zero, the others turn round
// the origin with the given vibrato and randomness.
std::vector<Tweens::Float3> ShakePoints(float duration, Tweens::Float3 strength, int vibrato, float randomness, bool fadeOut)
{
    // At least two segments, so that there is an inner point to displace: 0.5 s at vibrato 10
    // gives 5, while 0.1 s gives 1, raised to 2. A negative vibrato counts as 0.
    int segments = std::max(2, int(std::lround(double(std::max(vibrato, 0)) * double(duration))));
    float spread = std::clamp(randomness, 0.0f, 180.0f);
    std::vector<Tweens::Float3> points(std::size_t(segments) + 1, Tweens::Float3 { 0.0f, 0.0f, 0.0f });
    float angle = Random::Range(0.0f, 360.0f);
    for (int i = 1; i < segments; ++i) {
        // The first direction is fully random; each later one is the opposite of the previous,
        // give or take the spread. A spread of 0 swings along one line.
        if (i > 1)
            angle += 180.0f + Random::Range(-spread, spread);
        float radians = angle * std::numbers::pi_v<float> / 180.0f;
        // With 5 segments the inner points keep 4/5, 3/5, 2/5 and 1/5 of the strength.
        float fade = fadeOut ? float(segments - i) / float(segments) : 1.0f;
        points[std::size_t(i)] = {
            strength[0] * fade * std::cos(radians),
            strength[1] * fade * std::sin(radians),
            strength[2] * fade * Random::Range(-1.0f, 1.0f),
        };
    }
    return points;
}

Tweens::Float3 ShakeOffset(const std::vector<Tweens::Float3>& points, float position)
{
    // Incremental loops pass positions beyond 1; a shake repeats its path each cycle.
    float cycle = position - std::floor(position);
    // A whole position maps to the path's last point instead of its first. Both offsets are zero,
    // so the shake passes through its origin at each seam.
    if (position > 0.0f && cycle == 0.0f)
        cycle = 1.0f;
    // Needs the points that the begin callback fills in; an empty vector would make this unsigned
    // subtraction wrap.
    std::size_t segments = points.size() - 1;
    float scaled = cycle * float(segments);
    // At cycle 1 the scaled position equals the segment count, so the index is held at the last
    // segment; otherwise index + 1 would read past the end. With 5 segments, position 0.5 scales
    // to 2.5, halfway between points 2 and 3.
    std::size_t index = std::min(segments - 1, std::size_t(scaled));
    float local = scaled - float(index);
    const auto& from = points[index];
    const auto& to = points[index + 1];
    return { from[0] + (to[0] - from[0]) * local, from[1] + (to[1] - from[1]) * local, from[2] + (to[2] - from[2]) * local };
}

// Counts every active tween of the target, even one that `change` leaves as it was, such as a
// tween paused twice. `change` must not add tweens, as the loop iterates over the vector itself.
template<typename Change>
int ForTarget(const void* target, Change change)
{
    int changed = 0;
    for (auto& tween : State().tweens) {
        if (tween->IsActive() && tween->Target() == target) {
            change(*tween);
            ++changed;
        }
    }
    return changed;
}

}

std::shared_ptr<Tween> Tweens::Custom(const void* target, float duration, Tween::Apply apply, Tween::Begin begin)
{
    auto tween = std::make_shared<Tween>(target, duration, std::move(apply), std::move(begin));
    State().tweens.push_back(tween);
    return tween;
}

// Holds the raw pointer, reads it when the tween starts and writes through it later, so the
// variable must outlive the tween, or the tween must be linked or killed first.
std::shared_ptr<Tween> Tweens::To(float* value, float endValue, float duration)
{
    return To(
        value, [value] { return *value; }, [value](float next) { *value = next; }, endValue, duration);
}

std::shared_ptr<Tween> Tweens::Shake(const void* target, std::function<Float3()> getter, std::function<void(Float3)> setter,
    float duration, Float3 strength, int vibrato, float randomness, bool fadeOut)
{
    struct Shaking {
        Float3 origin {};
        std::vector<Float3> points;
    };
    // Owned by both callbacks: begin fills it when the tween starts, and apply reads it at each
    // step. The origin is thus the position at the start, not at this call.
    auto shaking = std::make_shared<Shaking>();
    auto tween = Custom(
        target, duration,
        [shaking, setter = std::move(setter)](float position) {
            Float3 offset = ShakeOffset(shaking->points, position);
            setter({ shaking->origin[0] + offset[0], shaking->origin[1] + offset[1], shaking->origin[2] + offset[2] });
        },
        [shaking, getter = std::move(getter), duration, strength, vibrato, randomness, fadeOut] {
            shaking->origin = getter();
            shaking->points = ShakePoints(duration, strength, vibrato, randomness, fadeOut);
        });
    // The path between the points is the shake's own curve; easing would bunch it up.
    tween->SetEase(Ease::Linear);
    return tween;
}

void Tweens::Update(float deltaTime)
{
    auto& state = State();
    if (state.updating)
        return;
    state.updating = true;
    // Fixed before the loop, so tweens appended by callbacks are not reached. Indices stay valid
    // because entries leave the list only in the sweep below.
    std::size_t count = state.tweens.size();
    for (std::size_t i = 0; i < count; ++i) {
        // A copy, because a callback may add tweens and so move the vector's storage.
        std::shared_ptr<Tween> tween = state.tweens[i];
        // The result is ignored: the sweep asks each tween itself and so also catches one that a
        // later tween's callback killed.
        tween->Step(deltaTime);
    }
    std::erase_if(state.tweens, [](const std::shared_ptr<Tween>& tween) { return !tween->IsActive(); });
    state.updating = false;
}

int Tweens::Pause(const void* target)
{
    return ForTarget(target, [](Tween& tween) { tween.Pause(); });
}

int Tweens::Resume(const void* target)
{
    return ForTarget(target, [](Tween& tween) { tween.Play(); });
}

int Tweens::Kill(const void* target)
{
    return ForTarget(target, [](Tween& tween) { tween.Kill(); });
}

// Leaves the list itself to Update's sweep, so a tween's callback can call this while the list is
// being walked.
void Tweens::KillAll()
{
    for (auto& tween : State().tweens)
        tween->Kill();
}

int Tweens::Count()
{
    auto& tweens = State().tweens;
    return int(std::count_if(tweens.begin(), tweens.end(), [](const auto& tween) { return tween->IsActive(); }));
}

int Tweens::Count(const void* target)
{
    auto& tweens = State().tweens;
    return int(std::count_if(tweens.begin(), tweens.end(), [target](const auto& tween) { return tween->IsActive() && tween->Target() == target; }));
}

bool Tweens::NeedFrames()
{
    auto& tweens = State().tweens;
    return std::any_of(tweens.begin(), tweens.end(), [](const auto& tween) { return tween->NeedsFrames(); });
}

bool Tweens::IsTweening(const void* target)
{
    auto& tweens = State().tweens;
    return std::any_of(tweens.begin(), tweens.end(), [target](const auto& tween) { return tween->IsPlaying() && tween->Target() == target; });
}

}
