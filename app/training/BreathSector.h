#pragma once

#include "app/core/EnumNames.h"
#include "app/core/Enums.h"
#include "app/store/Training.h"
#include "app/training/TrainingFieldCodec.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace Model {

// The timer of one breathing phase. It counts down on the frame loop, fills its ring with the
// elapsed share and shows the whole seconds left; when the time has run out it raises OnComplete
// (and OnFinishTraining for the hold after the exhale), and the page starts the next phase.
//
// States: not started (neither flag), running (IsRun), paused (isPaused).
class BreathSector : public Engine::Component {
public:
    // Raised by a finished training with the exercise kind and the level record.
    using TrainingCompleted = Engine::Event<Core::CountDown, const Controller::Save::Training&>;

    // Raised with the sector's type when the phase's time has run out.
    Engine::Event<Core::SectorType> OnComplete;
    // Raised right after OnComplete, only by the HoldOut sector: a repetition has ended.
    Engine::Event<> OnFinishTraining;
    // Raised with the sector's type whenever the phase starts or resumes.
    Engine::Event<Core::SectorType> OnResume;
    // Raised with this sector when the phase starts fresh.
    Engine::Event<BreathSector*> OnStart;
    // Raised with Paused when the phase is paused.
    Engine::Event<Core::BreathState> OnPause;

    Core::SectorType type = Core::SectorType::Breath;
    // The ring: its fill amount is the elapsed share of the phase.
    Engine::Ref<Engine::Image> scetor;
    // The whole seconds left, rounded up.
    Engine::Ref<Engine::Text> counter;

    Core::SectorType Type() const { return type; }
    bool IsRun() const { return isRun; }
    void SetIsRun(bool value) { isRun = value; }
    bool IsPaused() const { return isPaused; }
    // Seconds left; below zero once the phase is over.
    float Duration() const { return duration; }
    // The phase's full length as last set by SetToDefault.
    float AmountTime() const { return amountTime; }

    // Appends this sector's Stop to `complete`, so that a finished training resets it.
    void Subscribe(TrainingCompleted& complete);
    // Starts the phase fresh (OnResume, OnStart, OnResume) or resumes it after a pause
    // (OnResume); a running phase is left alone. The time left is not touched.
    void Run();
    // Pauses the phase and raises OnPause(Paused); also marks a not-started phase paused.
    void Pause();
    // Ends the phase without any callback and resets it to the level's length for its phase
    // (holds are 0 for the phase mode).
    void Stop(Core::CountDown kind, const Controller::Save::Training& training);
    // Ends the phase without any callback and sets its length in seconds (a page that plays
    // lengths of its own, not a level's).
    void Stop(float length);
    // Sets the phase's length in seconds and empties the ring; the state is kept.
    void SetToDefault(float length);
    // Shows `time` rounded toward plus infinity.
    void UpdateTimer(float time);
    // The per-frame step: shows the time left, subtracts the frame's time and fills the ring;
    // on the first step that finds the time below zero it completes the phase.
    void CountDown();

    void Update() override { CountDown(); }

    static void Describe(Engine::Fields<BreathSector>& f);

private:
    // Tells the sound settings that the phase runs: its start the first time since its length
    // was set, a resume after that.
    void ReportStart();
    // Ended without completing: the sound settings drop the cues still to come of a phase that
    // had started.
    void Stopped();

    bool isRun = false;
    // The sound settings have heard of this phase's start.
    bool reported = false;
    bool isPaused = false;
    float duration = 0;
    float amountTime = 0;
};

}
