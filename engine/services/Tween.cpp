/*
 * Advances one animation over time and passes its eased position to `apply`. The setters configure
 * it and return the tween for chaining; Step then does the work for each frame: it begins on the
 * first unpaused call, completes the cycles that have passed and applies the current position.
 * Handlers run inside Step and may pause or kill the tween, so the flags are checked again after
 * them.
 */
#include "engine/services/Tween.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// A huge frame time on a very short endless tween would otherwise spin through millions of
// cycles in one frame.
constexpr int MAX_CYCLES_PER_STEP = 1000;

}

// A negative, infinite or NaN duration becomes 0, which keeps the divisions and the cycle loop in
// Step well defined.
Tween::Tween(const void* target, float duration, Apply apply, Begin begin)
    : target(target)
    , duration(std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f)
    , apply(std::move(apply))
    , begin(std::move(begin))
{
}

Tween& Tween::SetLoops(int count, LoopType type)
{
    loops = count == INFINITE_LOOPS ? INFINITE_LOOPS : std::max(count, 1);
    loopType = type;
    return *this;
}

Tween& Tween::SetEase(Ease value)
{
    ease = value;
    return *this;
}

Tween& Tween::SetLink(LifeToken owner)
{
    link = std::move(owner);
    linked = true;
    return *this;
}

Tween& Tween::SetShown(std::function<bool()> isShown)
{
    shown = std::move(isShown);
    return *this;
}

Ease Tween::GetEase() const
{
    if (ease)
        return *ease;
    // Used only when no ease was set. It is worked out on demand, so a later SetLoops still
    // changes it.
    return loops == INFINITE_LOOPS && loopType != LoopType::Yoyo ? ENDLESS_EASE : DEFAULT_EASE;
}

// An endless tween that is not shown asks for no frames; a finite one does while it plays, shown
// or not.
bool Tween::NeedsFrames() const { return IsPlaying() && (loops != INFINITE_LOOPS || !shown || shown()); }

Tween& Tween::OnStart(std::function<void()> handler)
{
    onStart += std::move(handler);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> handler)
{
    onUpdate += std::move(handler);
    return *this;
}

Tween& Tween::OnStepComplete(std::function<void()> handler)
{
    onStepComplete += std::move(handler);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> handler)
{
    onComplete += std::move(handler);
    return *this;
}

void Tween::Pause()
{
    if (active)
        paused = true;
}

void Tween::Play()
{
    paused = false;
}

void Tween::Kill()
{
    // Only clears the flag: the completion handlers do not run, and Step returns false from then
    // on.
    active = false;
}

float Tween::PositionAt(int cycle, float time) const
{
    Ease curve = GetEase();
    switch (loopType) {
    case LoopType::Restart: return Easing::Evaluate(curve, time);
    // Odd cycles run backwards: time 0.25 in cycle 1 is evaluated at 0.75.
    case LoopType::Yoyo: return Easing::Evaluate(curve, cycle % 2 == 0 ? time : 1.0f - time);
    // Each cycle starts where the last ended: a curve value of 0.5 in cycle 2 gives 2.5.
    case LoopType::Incremental: return float(cycle) + Easing::Evaluate(curve, time);
    }
    return Easing::Evaluate(curve, time);
}

bool Tween::Step(float deltaTime)
{
    // Checked before `begin`, `apply` or a handler can run for an owner that is gone.
    if (active && LinkExpired())
        active = false;
    if (!active)
        return false;
    if (paused)
        return true;

    if (!started) {
        started = true;
        if (begin)
            begin();
        onStart.Invoke();
        if (!active || paused)
            return active;
    }

    if (std::isfinite(deltaTime) && deltaTime > 0.0f)
        elapsed += deltaTime;

    int cycles = 0;
    while (active && !paused && elapsed >= duration) {
        // The surplus carries over: with duration 1 and elapsed 2.5, an endless tween completes
        // two cycles and goes on at 0.5.
        elapsed = duration > 0.0f ? elapsed - duration : 0.0f;
        int finished = completedLoops++;
        bool last = loops != INFINITE_LOOPS && completedLoops >= loops;
        if (last) {
            if (apply)
                apply(PositionAt(finished, 1.0f));
            // Set before the handlers, so they already see the tween as finished.
            active = false;
            complete = true;
            onUpdate.Invoke();
            onStepComplete.Invoke();
            onComplete.Invoke();
            return false;
        }
        if (apply)
            apply(PositionAt(finished, 1.0f));
        onStepComplete.Invoke();
        // An endless tween of no length completes one cycle per frame.
        if ((duration <= 0.0f && loops == INFINITE_LOOPS) || ++cycles >= MAX_CYCLES_PER_STEP) {
            // Whole cycles beyond the bound are dropped without their step handlers; only the part
            // within a cycle remains.
            if (duration > 0.0f)
                elapsed = std::fmod(elapsed, duration);
            break;
        }
    }
    if (!active)
        return false;

    if (apply)
        apply(PositionAt(completedLoops, duration > 0.0f ? elapsed / duration : 0.0f));
    onUpdate.Invoke();
    return active;
}

}
