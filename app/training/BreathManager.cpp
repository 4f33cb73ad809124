/*
 * Drives guided breathing as a cycle of sectors that hand over to each other through events. Run
 * starts or resumes the current sector, a completed sector leads to StartSector for the next
 * phase, and OnFinishTraining leads to FinishTraining, which counts repetitions. currentSector
 * follows whichever sector started last, so play and pause act on the right phase. Both the end of
 * a training and a change of level go through ResetCurrentTraining, which must run while the old
 * record is still set.
 */
#include "app/training/BreathManager.h"

#include "app/core/TrainingData.h"
#include "app/shell/UIVisibility.h"
#include "app/sound/SoundManager.h"
#include "app/store/SaveTrainingController.h"
#include "app/store/SaveUserController.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"

#include <cassert>

namespace Managers {

void BreathManager::Describe(Engine::Fields<BreathManager>& f)
{
    f.Field("onTrainingCompleted", &BreathManager::onTrainingCompleted)
        .Field("sectors", &BreathManager::sectors)
        .Field("actionText", &BreathManager::actionText)
        .Field("playManager", &BreathManager::playManager)
        .Field("completeDialog", &BreathManager::completeDialog)
        .Field("canvas", &BreathManager::canvas)
        .Field("trainingController", &BreathManager::trainingController)
        .Field("transactionsBreath", &BreathManager::transactionsBreath)
        .Operation("Run", &BreathManager::Run)
        .Operation("Pause", &BreathManager::Pause)
        .Operation("Reset", &BreathManager::Reset)
        .Operation("Visibility", &BreathManager::Visibility);
}

using Core::BreathState;
using Core::SectorType;
using Model::BreathSector;

void BreathManager::Visibility(bool state) { Core::UIVisibility::State(canvas.get(), state); }

void BreathManager::Reset() { SetActiveTraining(Controller::Save::SaveTrainingController::GetSelectedTraining()); }

void BreathManager::Awake()
{
    SetActiveTraining(Controller::Save::SaveTrainingController::GetSelectedTraining());
    // Joins the event before SubscribeToSectors adds the sectors, which keeps the checklist ahead
    // of them.
    if (trainingController)
        trainingController->OnCompleted(onTrainingCompleted);
    // Held as a Component because the Ref needs one; RewardController() casts it back to the
    // interface. The result is null when the dialog's object has no such component.
    if (completeDialog)
        rewardController = dynamic_cast<Engine::Component*>(completeDialog->GetComponent<Interfaces::IRewardController>());
    SubscribeToSectors();
    if (playManager) {
        playManager->click.Add(GetLifeToken(), [this](bool flag) {
            if (flag)
                Run();
            else
                Pause();
        });
    }
}

void BreathManager::SetToDefault()
{
    const Model::TrainingData* level = training ? training->data : nullptr;
    if (!level)
        return;
    // The phase mode keeps the holds in the cycle with a length of 0, so StartSector needs no
    // second order of phases.
    bool skipHolds = Type() == Core::CountDown::PhaseBreath;
    for (BreathSector* sector : Engine::Live(sectors)) {
        switch (sector->Type()) {
        case SectorType::Breath:
            sector->SetToDefault(level->Breath());
            break;
        case SectorType::HoldIn:
            sector->SetToDefault(skipHolds ? 0.0f : level->HoldIn());
            break;
        case SectorType::Exhale:
            sector->SetToDefault(level->Exhale());
            break;
        case SectorType::HoldOut:
            sector->SetToDefault(skipHolds ? 0.0f : level->HoldOut());
            break;
        }
    }
}

void BreathManager::UpdateActionText(SectorType type)
{
    PlayCue(type);
    // The enum value is used directly as the caption index, so the values of SectorType must match
    // captions 0 to 3.
    ShowCaption(Caption(static_cast<std::size_t>(type)));
}

void BreathManager::UpdateActionText(BreathState state)
{
    switch (state) {
    case BreathState::Paused:
        ShowCaption(Caption(5));
        break;
    case BreathState::Default:
        ShowCaption(LevelCaption());
        break;
    case BreathState::Running:
        break;
    }
}

void BreathManager::SubscribeToSectors()
{
    // UpdateActionText is overloaded, and the casts pick the version each event needs. Being
    // pointers to virtual members, they still reach a mode's override.
    auto phaseText = static_cast<void (BreathManager::*)(SectorType)>(&BreathManager::UpdateActionText);
    auto stateText = static_cast<void (BreathManager::*)(BreathState)>(&BreathManager::UpdateActionText);
    for (BreathSector* sector : Engine::Live(sectors)) {
        sector->OnStart.Subscribe(this, &BreathManager::SetCurrentSector);
        sector->OnComplete.Subscribe(this, phaseText);
        sector->OnComplete.Subscribe(this, &BreathManager::StartSector);
        sector->OnResume.Subscribe(this, phaseText);
        sector->OnPause.Subscribe(this, stateText);
        // Subscribed ahead of FinishTraining, so the sector lengths are restored before the
        // repetition is counted.
        sector->OnFinishTraining.Subscribe(this, static_cast<void (BreathManager::*)()>(&BreathManager::SetToDefault));
        sector->OnFinishTraining.Subscribe(this, &BreathManager::FinishTraining);
        sector->Subscribe(onTrainingCompleted);
    }
}

void BreathManager::FinishTraining()
{
    ++repetitions;
    const Model::TrainingData* level = training ? training->data : nullptr;
    // Tests for equality, so the count has to start from 0 for each training. With 3 repetitions
    // the first two calls return here and the third finishes the training.
    if (!level || repetitions != level->Repetition())
        return;
    ResetCurrentTraining();
    // Given the manager before Open, so the reward component already has it when the dialog
    // appears.
    if (auto* reward = RewardController())
        reward->SetBreathManager(this);
    if (completeDialog)
        completeDialog->Open();
    // The nominal length is credited, not the time that passed: pauses do not count.
    Controller::Save::SaveUserController::AddTrainingTime(Type() == Core::CountDown::PhaseBreath ? level->GetSimpleAmount() : level->GetAmount());
}

void BreathManager::ResetCurrentTraining()
{
    repetitions = 0;
    if (trainingController)
        trainingController->Pause();
    UpdateActionText(BreathState::Default);
    // Sends the record still held in training, which is why Adopt resets before it takes the new
    // one.
    if (training && onTrainingCompleted.HasSubscribers())
        onTrainingCompleted.Invoke(Type(), *training);
    // Must be set before the play control is reset: Pause acts on currentSector and would
    // otherwise pause the interrupted phase in place of the inhale.
    currentSector = FirstSector(SectorType::Breath);
    // Goes through click(false) to Pause: the inhale, not started, stands paused at full length.
    if (playManager)
        playManager->Reset();
}

void BreathManager::SetCurrentSector(BreathSector* sector) { currentSector = sector; }

void BreathManager::Run()
{
    // Nothing has started yet. The inhale is not stored here; its OnStart does that through
    // SetCurrentSector. After a reset currentSector is already the inhale, so the other branch
    // starts it.
    if (!currentSector) {
        if (BreathSector* inhale = FirstSector(SectorType::Breath))
            inhale->Run();
    } else {
        currentSector->Run();
    }
    if (trainingController)
        trainingController->Run();
}

void BreathManager::Pause()
{
    // Before the first play there is no phase to pause; only the clock stops.
    if (currentSector)
        currentSector->Pause();
    if (trainingController)
        trainingController->Pause();
}

void BreathManager::StartSector(SectorType type)
{
    SectorType next = SectorType::Breath;
    switch (type) {
    case SectorType::Breath:
        next = SectorType::HoldIn;
        break;
    case SectorType::HoldIn:
        next = SectorType::Exhale;
        break;
    case SectorType::Exhale:
        next = SectorType::HoldOut;
        break;
    case SectorType::HoldOut:
        next = SectorType::Breath;
        break;
    }
    // If the page has no sector for the next phase, this call starts nothing and the cycle does
    // not go on from here.
    if (BreathSector* sector = FirstSector(next))
        sector->Run();
}

std::string BreathManager::LevelCaption() const
{
    // With the word "Level" and level 7 the caption is "Level #7"; without a record it ends at the
    // "#".
    std::string number = training ? std::to_string(training->level) : std::string();
    return Caption(4) + " #" + number;
}

void BreathManager::Adopt(Controller::Save::Training* value)
{
    // Stops a build with assertions enabled. With NDEBUG the check below logs the error and keeps
    // the previous record and its training untouched.
    assert(value && "Managers::BreathManager::SetActiveTraining(): no level record is selected");
    if (!value) {
        Engine::Log::Error("Managers::BreathManager::SetActiveTraining(): no level record is selected");
        return;
    }
    if (training)
        ResetCurrentTraining();
    training = value;
    // The record is in place by now, as SetToDefault and LevelCaption below read it from training
    // and not from the argument.
    if (trainingController)
        trainingController->Initialization(Type(), *training);
    SetToDefault();
    UpdateActionText(BreathState::Default);
}

bool BreathManager::PauseIfRunning()
{
    for (BreathSector* sector : Engine::Live(sectors)) {
        if (sector->IsRun()) {
            // One reset is enough for the whole page, because click(false) pauses the current
            // sector and the clock together, so the search ends at the first running sector.
            if (playManager)
                playManager->Reset();
            return true;
        }
    }
    return false;
}

void BreathManager::PlayCue(SectorType type) const
{
    // Checked before Instance(), so with the cues off the sound manager is not touched at all.
    if (Core::SoundManager::SET_INDEX == -1)
        return;
    Core::SoundManager::Instance().PlayCue(type);
}

std::string BreathManager::Caption(std::size_t index) const
{
    // A short list or an empty slot gives an empty caption, so a page set up with five entries
    // shows blank text when paused.
    if (index >= transactionsBreath.size() || !transactionsBreath[index])
        return {};
    return transactionsBreath[index]->Value().value_or("");
}

void BreathManager::ShowCaption(const std::string& text)
{
    if (actionText)
        actionText->SetText(text);
}

// A second sector of the same type would still get its length and its subscriptions, but it is not
// found here and so is not started by the cycle. Callers must handle null for a phase the page
// lacks.
BreathSector* BreathManager::FirstSector(SectorType type) const
{
    for (BreathSector* sector : Engine::Live(sectors)) {
        if (sector && sector->Type() == type)
            return sector;
    }
    return nullptr;
}

}
