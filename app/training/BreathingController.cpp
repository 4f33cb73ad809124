/*
 * Chains the sectors into a loop through their events: a finished sector raises OnComplete,
 * StartSector runs the next one, and the last phase of a round also counts a repetition. The play
 * control's click runs or pauses currentSector, which a fresh start updates. Replacing a record
 * and finishing the last repetition both go through ResetCurrentTraining, which puts the counter,
 * the sectors and the play control back to the beginning.
 */
#include "app/training/BreathingController.h"

#include "app/core/TrainingData.h"
#include "app/shell/UIVisibility.h"
#include "app/store/SaveTrainingController.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"

#include <cassert>

namespace Controller {

using Core::BreathState;
using Core::SectorType;
using Model::BreathSector;

namespace {

float Length(const Model::TrainingData& level, SectorType type)
{
    switch (type) {
    case SectorType::Breath:
        return level.breath;
    case SectorType::HoldIn:
        return level.holdIn;
    case SectorType::Exhale:
        return level.exhale;
    case SectorType::HoldOut:
        return level.holdOut;
    }
    // Reached only by a type outside the four phases, which then counts as empty.
    return 0;
}

}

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
    assert(value && "Controller::BreathingController::SetActiveTraining(): no level record is selected");
    if (!value) {
        Engine::Log::Error("Controller::BreathingController::SetActiveTraining(): no level record is selected");
        return;
    }
    // The old record is still in place here, so OnTrainingCompleted carries the record being left,
    // not the new one. Adopting the same record again resets it too.
    if (training)
        ResetCurrentTraining();
    training = value;
    ScaleSectors();
    SetToDefault();
    // Replaces the caption the reset wrote with the old level's number.
    UpdateActionText(BreathState::Default);
}

// Asking has a side effect: the first running sector found makes the play control reset before the
// answer is given.
bool BreathingController::IsRunning()
{
    for (BreathSector* sector : Engine::Live(sectors)) {
        if (sector->IsRun()) {
            if (playManager)
                playManager->Reset();
            return true;
        }
    }
    return false;
}

void BreathingController::Visibility(bool state) { Core::UIVisibility::State(canvas.get(), state); }

void BreathingController::Reset() { SetActiveTraining(Controller::Save::SaveTrainingController::GetSelectedTraining()); }

void BreathingController::Awake()
{
    SetActiveTraining(Controller::Save::SaveTrainingController::GetSelectedTraining());
    SubscribeToSectors();
    if (playManager) {
        // With no current sector yet, a pause click does nothing, while Run falls back to the
        // first inhale sector.
        playManager->click.Add(GetLifeToken(), [this](bool flag) {
            if (flag)
                Run();
            else if (currentSector)
                currentSector->Pause();
        });
    }
}

// Needed after each repetition too: a finished sector keeps a time below zero, and running it
// again without a new length would complete it on its next step.
void BreathingController::SetToDefault()
{
    const Model::TrainingData* level = training ? training->data : nullptr;
    if (!level)
        return;
    for (BreathSector* sector : Engine::Live(sectors))
        sector->SetToDefault(Length(*level, sector->Type()));
}

void BreathingController::UpdateActionText(SectorType type)
{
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
    if (state == BreathState::Paused)
        ShowCaption(PAUSED);
    else if (state == BreathState::Default)
        ShowCaption(LEVEL + (training ? std::to_string(training->level) : std::string()));
}

void BreathingController::SubscribeToSectors()
{
    // UpdateActionText is overloaded, so the casts choose which version each event calls.
    auto phaseText = static_cast<void (BreathingController::*)(SectorType)>(&BreathingController::UpdateActionText);
    auto stateText = static_cast<void (BreathingController::*)(BreathState)>(&BreathingController::UpdateActionText);
    for (BreathSector* sector : Engine::Live(sectors)) {
        sector->OnStart.Subscribe(this, &BreathingController::SetCurrentSector);
        // Subscribed ahead of StartSector: with callbacks called in order, the finished phase's
        // caption is written first and the next phase's OnResume then replaces it. The other way
        // round, the old caption would stay.
        sector->OnComplete.Subscribe(this, phaseText);
        sector->OnComplete.Subscribe(this, &BreathingController::StartSector);
        sector->OnResume.Subscribe(this, phaseText);
        sector->OnPause.Subscribe(this, stateText);
        sector->OnFinishTraining.Subscribe(this, &BreathingController::SetToDefault);
        sector->OnFinishTraining.Subscribe(this, &BreathingController::FinishTraining);
    }
}

void BreathingController::FinishTraining()
{
    // OnComplete has by now started the next inhale, so a finished training needs the reset to
    // stop it. With a Repetition() of 3, the first two calls return early and the third resets and
    // opens the dialog. Without a level the count rises but never ends the training.
    ++repetitions;
    const Model::TrainingData* level = training ? training->data : nullptr;
    if (!level || repetitions != level->Repetition())
        return;
    ResetCurrentTraining();
    if (completionTrainingDialog)
        completionTrainingDialog->Open();
}

void BreathingController::ResetCurrentTraining()
{
    repetitions = 0;
    UpdateActionText(BreathState::Default);
    if (training && OnTrainingCompleted.HasSubscribers())
        OnTrainingCompleted.Invoke(*training);
    // A phase paused before the reset would otherwise stay paused and later resume, not start,
    // leaving the page with a second phase that no pause reaches.
    if (training && training->data) {
        // The fixed Breath kind makes Stop restore the level's hold lengths; PhaseBreath would set
        // them to 0.
        for (BreathSector* sector : Engine::Live(sectors))
            sector->Stop(Core::CountDown::Breath, *training);
    }
    currentSector = FirstSector(SectorType::Breath);
    if (playManager)
        playManager->Reset();
}

void BreathingController::SetCurrentSector(BreathSector* sector) { currentSector = sector; }

void BreathingController::Run()
{
    if (!currentSector) {
        if (BreathSector* inhale = FirstSector(SectorType::Breath))
            inhale->Run();
        return;
    }
    currentSector->Run();
}

void BreathingController::StartSector(SectorType type)
{
    // Steps by one, so the enum must number the phases in the order they are run; the hold after
    // the exhale wraps round to the inhale. If no sector has the next type, the chain stops here.
    SectorType next = type == SectorType::HoldOut ? SectorType::Breath : static_cast<SectorType>(static_cast<int>(type) + 1);
    if (BreathSector* sector = FirstSector(next))
        sector->Run();
}

// With a longest phase of 8, a length of 4 gives 0.5 + 0.2 = 0.7, an empty phase gives 0.2 and the
// longest itself 1.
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
    float longest = 0;
    for (float length : { level->breath, level->holdIn, level->exhale, level->holdOut }) {
        if (length > longest)
            longest = length;
    }
    for (BreathSector* sector : Engine::Live(sectors)) {
        float scale = RingScale(Length(*level, sector->Type()), longest);
        sector->Rect().localScale = { scale, scale };
    }
}

void BreathingController::ShowCaption(const std::string& text)
{
    if (actionText)
        actionText->SetText(text);
}

// When several sectors share a type, the first in list order is used; null means there is none,
// and callers must check for it.
BreathSector* BreathingController::FirstSector(SectorType type) const
{
    for (BreathSector* sector : Engine::Live(sectors)) {
        if (sector && sector->Type() == type)
            return sector;
    }
    return nullptr;
}

}
