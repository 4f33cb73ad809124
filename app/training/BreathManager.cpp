/*
 * Runs a level's breathing training by joining the phase chain, the training clock, captions,
 * sound cues and speech. Awake adopts the selected record and then connects the chain and the play
 * control. Run and Pause drive chain and clock together. FinishTraining counts repetitions and,
 * after the last one, resets the page, opens the completion dialog and credits the time.
 */
#include "app/training/BreathManager.h"

#include "app/training/PhaseSpeech.h"
#include "app/core/TrainingData.h"
#include "app/shell/UIVisibility.h"
#include "app/sound/SoundManager.h"
#include "app/store/SaveTrainingController.h"
#include "app/store/SaveUserController.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"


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
    if (trainingController)
        trainingController->OnCompleted(onTrainingCompleted);
    // The reward controller is looked up by its interface but kept as a component. If the dialog
    // has none, the cast yields null, and FinishTraining tests for that before using it.
    if (completeDialog)
        rewardController = dynamic_cast<Engine::Component*>(completeDialog->GetComponent<Interfaces::IRewardController>());
    SubscribeToSectors();
    Model::PhaseChain::FollowPlay(this, playManager.get(), [this] { Pause(); });
}

// Type() goes along with the data because the lengths depend on the kind of training. Without
// level data the chain is not touched.
void BreathManager::SetToDefault()
{
    if (training && training->data)
        chain.SetLengths(*training->data, Type());
}

// Announces a phase in three independent ways: cue, speech and caption. The number of the
// SectorType is the index into transactionsBreath, where 4 is the level title and 5 the pause
// text, so a phase with either number would show the wrong caption.
void BreathManager::UpdateActionText(SectorType type)
{
    PlayCue(type);
    Model::PhaseSpeech::Say(type);
    ShowCaption(Caption(static_cast<std::size_t>(type)));
}

// Running sets no caption, because the overload for phases supplies it. Both other states also
// make PhaseSpeech forget.
void BreathManager::UpdateActionText(BreathState state)
{
    if (state != BreathState::Running)
        Model::PhaseSpeech::Forget();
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

void BreathManager::SubscribeToSectors() { chain.Subscribe(this, &onTrainingCompleted); }

void BreathManager::FinishTraining()
{
    // Kept in a local, so the time credited at the end is that of the level just finished, even if
    // a listener called during the reset changes the record.
    const Model::TrainingData* level = training ? training->data : nullptr;
    // The repetition is counted even without level data, with 0 as the total; the check below then
    // stops before any reset or reward.
    bool last = chain.CountRepetition(level ? level->Repetition() : 0);
    if (!level || !last)
        return;
    ResetCurrentTraining();
    // The reward controller gets this manager before the dialog opens, so it is already set when
    // the dialog shows.
    if (auto* reward = RewardController())
        reward->SetBreathManager(this);
    // The dialog is optional; the time is credited with or without it.
    if (completeDialog)
        completeDialog->Open();
    // The nominal length is credited, not the time that passed: pauses do not count.
    Controller::Save::SaveUserController::AddTrainingTime(Type() == Core::CountDown::PhaseBreath ? level->GetSimpleAmount() : level->GetAmount());
}

// Puts the page back to its start after the last repetition. The clock is paused before the
// listeners run, so it does not go on counting during their work.
void BreathManager::ResetCurrentTraining()
{
    chain.ClearRepetitions();
    if (trainingController)
        trainingController->Pause();
    UpdateActionText(BreathState::Default);
    // Listeners are called with the repetitions already cleared but the chain not yet rewound.
    // Without a record there is nothing to pass, so the event is skipped.
    if (training && onTrainingCompleted.HasSubscribers())
        onTrainingCompleted.Invoke(Type(), *training);
    // Must precede the reset of the play control: that reset ends in Pause, which should meet the
    // first phase and not the one that just ended.
    chain.Rewind();
    // Goes through click(false) to Pause: the inhale, not started, stands paused at full length.
    if (playManager)
        playManager->Reset();
}

void BreathManager::SetCurrentSector(BreathSector* sector) { chain.SetCurrent(sector); }

// Chain and clock must start together, as Pause stops both; starting one alone would let the
// phases and the training time drift apart.
void BreathManager::Run()
{
    chain.Run();
    if (trainingController)
        trainingController->Run();
}

void BreathManager::Pause()
{
    // Before the first play there is no phase to pause; only the clock stops.
    chain.Pause();
    if (trainingController)
        trainingController->Pause();
}

void BreathManager::StartSector(SectorType type) { chain.StartAfter(type); }

// For level 7 this is entry 4 followed by " #7". Without a record the number is empty and the text
// ends in "#".
std::string BreathManager::LevelCaption() const
{
    std::string number = training ? std::to_string(training->level) : std::string();
    return Caption(4) + " #" + number;
}

void BreathManager::Adopt(Controller::Save::Training* value)
{
    // The callback dereferences training, so it may run only once a record has been adopted.
    Model::PhaseChain::Adopt(*this, training, value, "Managers::BreathManager::SetActiveTraining()", [this] {
        if (trainingController)
            trainingController->Initialization(Type(), *training);
    });
}

bool BreathManager::PauseIfRunning() { return chain.PauseIfRunning(playManager.get()); }

void BreathManager::PlayCue(SectorType type) const
{
    // At -1 no cue is played and the sound manager is not asked for; speech and caption still
    // follow, as UpdateActionText calls them separately.
    if (Core::SoundManager::SET_INDEX == -1)
        return;
    Core::SoundManager::Instance().PlayCue(type);
}

std::string BreathManager::Caption(std::size_t index) const
{
    // A missing or null entry gives an empty caption, so an incomplete list blanks the label but
    // does not stop the training.
    if (index >= transactionsBreath.size() || !transactionsBreath[index])
        return {};
    return transactionsBreath[index]->Value().value_or("");
}

void BreathManager::ShowCaption(const std::string& text)
{
    if (actionText)
        actionText->SetText(text);
}

}
