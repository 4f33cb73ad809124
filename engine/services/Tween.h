#pragma once

#include "engine/core/Event.h"
#include "engine/services/Easing.h"

#include <functional>
#include <optional>

namespace Engine {

// How a tween with several cycles repeats: Restart jumps back to the start value, Yoyo runs
// back and forth, Incremental continues each cycle from where the previous one ended.
enum class LoopType {
    Restart = 0,
    Yoyo = 1,
    Incremental = 2,
};

// One running tween: it drives a property from its start value to its end value over
// `duration` seconds per cycle. Tweens::Update steps it once per frame. The property itself is
// reached through `apply`, which receives the eased position: 0 means the start value, 1 the
// end value, and k + p the position p of the k-th cycle of an incremental loop.
//
// The tween starts on the first frame it is stepped (it then reads the property's start value
// and raises onStart). Each finished cycle raises onStepComplete, and the last one, after the
// end value is written, also onComplete; an endless tween never completes. Setters return the
// tween so that calls chain: Tweens::To(...)->SetLoops(3, LoopType::Yoyo).OnComplete(done).
class Tween {
public:
    using Apply = std::function<void(float position)>;
    using Begin = std::function<void()>;

    // The ease of a tween that sets none: OutQuad, except for an endless loop that restarts or
    // goes on incrementally, which runs Linear. Such a loop never ends, and an eased cycle would
    // slow to a stop at every seam (an endless spinner would halt once a turn).
    static constexpr Ease DEFAULT_EASE = Ease::OutQuad;
    static constexpr Ease ENDLESS_EASE = Ease::Linear;
    static constexpr int INFINITE_LOOPS = -1;

    // `begin` runs once when the tween starts, before onStart; it reads the start value.
    Tween(const void* target, float duration, Apply apply, Begin begin = {});

    // `count` cycles, or INFINITE_LOOPS; counts below 1 mean one cycle.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    Tween& SetEase(Ease ease);
    // Ends the tween silently once `owner` has expired, so a tween never writes to a widget
    // whose component is gone.
    Tween& SetLink(LifeToken owner);
    // Tells whether what the tween moves can be seen now. An endless tween that cannot be seen
    // needs no frames from a window that sleeps while nothing changes: nothing shows it and it
    // never completes. Without it, a tween counts as seen.
    Tween& SetShown(std::function<bool()> isShown);
    Tween& OnStart(std::function<void()> handler);
    Tween& OnUpdate(std::function<void()> handler);
    Tween& OnStepComplete(std::function<void()> handler);
    Tween& OnComplete(std::function<void()> handler);

    Event<> onStart;
    Event<> onUpdate;
    Event<> onStepComplete;
    Event<> onComplete;

    // Pause keeps the tween where it is; Play lets a paused tween go on. Kill ends it at once
    // without further callbacks and without touching the property.
    void Pause();
    void Play();
    void Kill();

    // Advances the tween by `deltaTime` seconds; returns false once it has ended (completed,
    // killed or unlinked). Tweens::Update calls it.
    bool Step(float deltaTime);

    const void* Target() const { return target; }
    float Duration() const { return duration; }
    int Loops() const { return loops; }
    LoopType GetLoopType() const { return loopType; }
    // The ease set, or the default for the tween's loops.
    Ease GetEase() const;
    bool IsActive() const { return active && !LinkExpired(); }
    bool IsPlaying() const { return IsActive() && !paused; }
    bool IsPaused() const { return paused; }
    bool IsStarted() const { return started; }
    bool IsComplete() const { return complete; }
    int CompletedLoops() const { return completedLoops; }
    // Seconds into the current cycle.
    float Elapsed() const { return elapsed; }
    // Playing, and either finite or seen.
    bool NeedsFrames() const;

private:
    float PositionAt(int cycle, float time) const;
    bool LinkExpired() const { return linked && link.expired(); }

    const void* target = nullptr;
    float duration = 0.0f;
    Apply apply;
    Begin begin;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    std::optional<Ease> ease;
    LifeToken link;
    bool linked = false;
    std::function<bool()> shown;

    float elapsed = 0.0f;
    int completedLoops = 0;
    bool active = true;
    bool paused = false;
    bool started = false;
    bool complete = false;
};

}
