#include "app/training/BreathSector.h"

#include "app/core/TrainingData.h"
#include "app/sound/SoundManager.h"
#include "app/training/PhaseChain.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/FrameRequest.h"
#include "engine/scene/Time.h"

#include <cmath>
#include <string>

namespace Model {

void BreathSector::Describe(Engine::Fields<BreathSector>& f)
{
    f.Field("OnComplete", &BreathSector::OnComplete)
        .Field("OnFinishTraining", &BreathSector::OnFinishTraining)
        .Field("OnResume", &BreathSector::OnResume)
        .Field("OnStart", &BreathSector::OnStart)
        .Field("OnPause", &BreathSector::OnPause)
        .Field("type", &BreathSector::type)
        .Field("scetor", &BreathSector::scetor)
        .Field("counter", &BreathSector::counter)
        .Operation("Run", &BreathSector::Run)
        .Operation("Pause", &BreathSector::Pause)
        .Operation("SetToDefault", &BreathSector::SetToDefault);
}

void BreathSector::Subscribe(TrainingCompleted& complete)
{
    complete.Subscribe(this, static_cast<void (BreathSector::*)(Core::CountDown, const Controller::Save::Training&)>(&BreathSector::Stop));
}

void BreathSector::Run()
{
    if (isRun)
        return;
    OnResume.Invoke(type);
    bool wasPaused = isPaused;
    isRun = true;
    if (wasPaused) {
        isPaused = false;
        ReportStart();
        return;
    }
    OnStart.Invoke(this);
    OnResume.Invoke(type);
    ReportStart();
}

void BreathSector::Stopped()
{
    // Only the phase that started last has cues to drop; an idle sector of another page that is
    // reset leaves the running phase's cues alone.
    auto* sound = Core::SoundManager::Live();
    if (reported && sound)
        sound->PhasesStopped();
    reported = false;
}

void BreathSector::ReportStart()
{
    auto* sound = Core::SoundManager::Live();
    if (!sound)
        return;
    // A spoken set's cues follow the phase from the first run of its length, once, whatever the
    // page plays: the inhale of a training that was reset stands paused and starts by a resume.
    if (reported) {
        sound->PhaseResumed();
        return;
    }
    reported = true;
    // The full length: a chain that starts the next phase from the end of this one sets its time
    // left only after the start.
    sound->PhaseStarted(type, amountTime);
}

void BreathSector::Pause()
{
    if (isPaused)
        return;
    isRun = false;
    isPaused = true;
    if (auto* sound = Core::SoundManager::Live())
        sound->PhasePaused();
    OnPause.Invoke(Core::BreathState::Paused);
}

void BreathSector::Stop(Core::CountDown kind, const Controller::Save::Training& training)
{
    isRun = false;
    isPaused = false;
    Stopped();
    const TrainingData* level = training.data;
    if (!level) {
        Engine::Log::Error("Model::BreathSector::Stop(): the level record has no level asset");
        return;
    }
    SetToDefault(PhaseChain::Length(*level, type, kind));
}

void BreathSector::Stop(float length)
{
    isRun = false;
    isPaused = false;
    Stopped();
    SetToDefault(length);
}

void BreathSector::SetToDefault(float length)
{
    if (scetor)
        scetor->SetFillAmount(0);
    UpdateTimer(length);
    duration = length;
    amountTime = length;
}

void BreathSector::UpdateTimer(float time)
{
    // A time of 3.2 shows as 4, so 0 appears only once no time is left.
    if (counter)
        counter->SetText(std::to_string(static_cast<long long>(std::ceil(time))));
}

void BreathSector::CountDown()
{
    if (!isRun)
        return;
    // The ring fills with the frame clock, so a running phase needs every frame.
    Engine::FrameRequest::Next();
    float left = duration;
    UpdateTimer(left);
    if (left >= 0) {
        duration = left - Engine::Time::deltaTime;
        float fill = 1 - duration / amountTime;
        // A zero-length phase in a zero-length frame divides zero by zero; it is over, so full.
        if (scetor)
            scetor->SetFillAmount(std::isnan(fill) ? 1.0f : fill);
        if (auto* sound = Core::SoundManager::Live())
            sound->PhaseLeft(duration);
        return;
    }
    reported = false;
    if (auto* sound = Core::SoundManager::Live())
        sound->HoldCues();
    OnComplete.Invoke(type);
    if (type == Core::SectorType::HoldOut)
        OnFinishTraining.Invoke();
    isRun = false;
    if (auto* sound = Core::SoundManager::Live())
        sound->ReleaseCues();
}

}
