/*
 * Runs a simple breathing page: the sequencing of its phase timers goes to a PhaseChain, while
 * captions, ring sizes and the end-of-training steps stay here. Awake adopts the selected record
 * first, then joins the sectors and the play control. FinishTraining counts repetitions, and the
 * last one resets the page and opens the dialog. The methods here accept a null record or one
 * without a level asset, and then leave the ring scales alone and never finish a training.
 */
#include "app/training/BreathingController.h"

#include "app/training/PhaseSpeech.h"
#include "app/core/TrainingData.h"
#include "app/shell/UIVisibility.h"
#include "app/store/SaveTrainingController.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"

namespace Controller {

using Core::BreathState;
using Core::SectorType;
using Model::BreathSector;

void BreathingController::Describe(Engine::Fields<BreathingController>& f)
{
    f.Field("OnTrainingCompleted", &BreathingController::OnTrainingCompleted)
        .Field("sectors", &BreathingController::sectors)
        .Field("actionText", &BreathingController::actionText)
        .Field("playManager", &BreathingController::playManager)
        .Field("completionTrainingDialog", &BreathingController::completionTrainingDialog)
        .Field("canvas", &BreathingController::canvas)
        .Operation("Run", &BreathingController::Run)
        .Operation("Reset", &BreathingController::Reset)
        .Operation("Visibility", &BreathingController::Visibility);
}

void BreathingController::SetActiveTraining(Controller::Save::Training* value)
{
    Model::PhaseChain::Adopt(*this, training, value, "Controller::BreathingController::SetActiveTraining()", [this] { ScaleSectors(); });
}

bool BreathingController::IsRunning() { return chain.PauseIfRunning(playManager.get()); }

void BreathingController::Visibility(bool state) { Core::UIVisibility::State(canvas.get(), state); }

void BreathingController::Reset() { SetActiveTraining(Controller::Save::SaveTrainingController::GetSelectedTraining()); }

void BreathingController::Awake()
{
    SetActiveTraining(Controller::Save::SaveTrainingController::GetSelectedTraining());
    SubscribeToSectors();
    // Pause reaches only the phase: this page has no clock.
    Model::PhaseChain::FollowPlay(this, playManager.get(), [this] { chain.Pause(); });
}

void BreathingController::SetToDefault()
{
    if (training && training->data)
        chain.SetLengths(*training->data, Type());
}

void BreathingController::UpdateActionText(SectorType type)
{
    Model::PhaseSpeech::Say(type);
    switch (type) {
    case SectorType::Breath:
        ShowCaption(INHALE);
        break;
    case SectorType::HoldIn:
        ShowCaption(HOLD_IN);
        break;
    case SectorType::Exhale:
        ShowCaption(EXHALE);
        break;
    case SectorType::HoldOut:
        ShowCaption(HOLD_OUT);
        break;
    }
}

void BreathingController::UpdateActionText(BreathState state)
{
    // Paused and Default both drop the speech state, and Running changes nothing here, so the
    // caption set by the phase overload stays up. Without a record the Default caption is the bare
    // prefix with no number.
    if (state != BreathState::Running)
        Model::PhaseSpeech::Forget();
    if (state == BreathState::Paused)
        ShowCaption(PAUSED);
    else if (state == BreathState::Default)
        ShowCaption(LEVEL + (training ? std::to_string(training->level) : std::string()));
}

// The sectors' Stop is not subscribed to anything: nothing but this page resets them.
void BreathingController::SubscribeToSectors() { chain.Subscribe(this, nullptr); }

void BreathingController::FinishTraining()
{
    const Model::TrainingData* level = training ? training->data : nullptr;
    // Without a level the repetition is still counted, against a target of 0, but the check below
    // ignores the answer and no dialog opens.
    bool last = chain.CountRepetition(level ? level->Repetition() : 0);
    if (!level || !last)
        return;
    // Resetting before the dialog opens means the page behind it already shows the level caption.
    ResetCurrentTraining();
    if (completionTrainingDialog)
        completionTrainingDialog->Open();
}

void BreathingController::ResetCurrentTraining()
{
    chain.ClearRepetitions();
    UpdateActionText(BreathState::Default);
    // Subscribers are called before the sectors are stopped, so they still see the timers as the
    // ended training left them.
    if (training && OnTrainingCompleted.HasSubscribers())
        OnTrainingCompleted.Invoke(*training);
    // A phase paused before the reset would otherwise stay paused and later resume, not start,
    // leaving the page with a second phase that no pause reaches.
    if (training && training->data) {
        for (BreathSector* sector : Engine::Live(sectors))
            sector->Stop(Core::CountDown::Breath, *training);
    }
    // Must follow the loop above, because Stop clears a sector's running and paused flags and
    // would wipe any state set before it.
    chain.Rewind();
    if (playManager)
        playManager->Reset();
}

void BreathingController::SetCurrentSector(BreathSector* sector) { chain.SetCurrent(sector); }

void BreathingController::Run() { chain.Run(); }

void BreathingController::StartSector(SectorType type) { chain.StartAfter(type); }

// Maps a phase length to a ring scale. With a longest phase of 8 seconds, 4 seconds gives 0.5 +
// 0.2 = 0.7, an empty phase gives 0.2, and the 8-second phase itself stays at exactly 1.
float BreathingController::RingScale(float duration, float longest)
{
    // A level without any length has no share to draw; its rings take the size of empty phases.
    if (!(longest > 0))
        return 0.2f;
    float share = duration / longest;
    if (share < 1)
        share += 0.2f;
    return share;
}

void BreathingController::ScaleSectors()
{
    const Model::TrainingData* level = training ? training->data : nullptr;
    if (!level)
        return;
    // Starting from 0 keeps a level whose lengths are all zero at 0, which RingScale answers with
    // 0.2 instead of dividing by zero.
    float longest = 0;
    for (float length : { level->breath, level->holdIn, level->exhale, level->holdOut }) {
        if (length > longest)
            longest = length;
    }
    for (BreathSector* sector : Engine::Live(sectors)) {
        float scale = RingScale(Model::PhaseChain::Length(*level, sector->Type(), Type()), longest);
        // The same factor on both axes keeps the ring's proportions.
        sector->Rect().localScale = { scale, scale };
    }
}

void BreathingController::ShowCaption(const std::string& text)
{
    if (actionText)
        actionText->SetText(text);
}

}
