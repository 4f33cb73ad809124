/*
 * Plays the chosen pattern by passing control from ring to ring. The play control's click runs or
 * pauses the current ring together with the clock; a ring's completion comes back through
 * OnComplete, which starts the next phase, and the end of the hold after the exhale closes a
 * repetition. ResetPractice is the common way back to ready, used on loading, on a new choice and
 * at the finish. The patterns must be loaded before a practice can be run, which Awake sees to.
 */
#include "app/own/OwnBreath.h"

#include "app/training/PhaseSpeech.h"
#include "app/own/OwnModule.h"
#include "app/own/OwnPatterns.h"
#include "app/progression/CountDownSwitcherController.h"
#include "app/shell/StorageNotice.h"
#include "app/shell/UIVisibility.h"
#include "app/sound/SoundManager.h"
#include "app/store/SaveUserController.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace Own {

using Core::SectorType;
using Model::BreathSector;

void OwnBreath::Describe(Engine::Fields<OwnBreath>& f)
{
    f.Field("sectors", &OwnBreath::sectors)
        .Field("actionText", &OwnBreath::actionText)
        .Field("summary", &OwnBreath::summary)
        .Field("playManager", &OwnBreath::playManager)
        .Field("clock", &OwnBreath::clock)
        .Field("canvas", &OwnBreath::canvas)
        .Field("completeDialog", &OwnBreath::completeDialog)
        .Field("completeName", &OwnBreath::completeName)
        .Field("completeLength", &OwnBreath::completeLength)
        .Field("transactions", &OwnBreath::transactions)
        .Field("presetNames", &OwnBreath::presetNames)
        .Field("onPatternsChanged", &OwnBreath::onPatternsChanged)
        .Operation("Reset", &OwnBreath::Reset)
        .Operation("Visibility", &OwnBreath::Visibility);
}

void OwnBreath::Awake()
{
    // A null entry becomes an empty name, which Presets replaces with its English one, so the
    // positions of the names after it do not shift.
    std::vector<std::string> names;
    for (const auto* name : presetNames)
        names.push_back(name ? name->Value().value_or("") : "");
    OwnPatterns::Load(names);
    // Take gives back the index of an equal stored pattern instead of adding it twice. The choice
    // is made on the store directly, because ResetPractice at the end of Awake shows it.
    if (const auto& start = OwnModule::StartPattern()) {
        if (auto index = OwnPatterns::Take(*start))
            OwnPatterns::Choose(*index);
        else
            Engine::Log::Error("Own::OwnBreath::Awake(): the pattern of --pattern is not added: there are 200 patterns already");
    }
    for (BreathSector* sector : Engine::Live(sectors)) {
        sector->OnStart.Subscribe(this, &OwnBreath::OnStart);
        sector->OnResume.Subscribe(this, &OwnBreath::OnResume);
        sector->OnPause.Subscribe(this, &OwnBreath::OnPaused);
        sector->OnComplete.Subscribe(this, &OwnBreath::OnComplete);
    }
    if (playManager) {
        playManager->click.Add(GetLifeToken(), [this](bool flag) {
            if (flag)
                Run();
            else
                Pause();
        });
    }
    ResetPractice();
}

void OwnBreath::Start()
{
    // An unreadable patterns file is told of like an unreadable profile, once per process.
    if (const auto& kept = OwnPatterns::SetAsidePath(); kept && !OwnPatterns::SetAsideTold()) {
        // The flag is set only when a notice was there to show the message; otherwise the telling
        // stays open for a later Start.
        if (auto* notice = Object().GetScene().FindObjectOfType<Core::StorageNotice>()) {
            notice->ShowSetAside(Core::StorageNotice::Message::PatternsReplaced, kept->string());
            OwnPatterns::SetAsideTold() = true;
        }
    }
    if (OwnModule::StartPattern())
        Controller::CountDownSwitcherController::Instance().Select(static_cast<int>(Core::CountDown::Own));
}

// Asking has a side effect: when a ring runs, the play control is reset, which pauses the page
// through click(false). The answer tells the state before that pause.
bool OwnBreath::IsRunning()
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

void OwnBreath::Visibility(bool state) { Core::UIVisibility::State(canvas.get(), state); }

void OwnBreath::Reset() { ResetPractice(); }

// The order matters: the store takes the new index first, then the page resets from it, and the
// list is told last, so that it lights the right row. Choosing the pattern already chosen stores
// nothing but still restarts the practice.
void OwnBreath::Choose(std::size_t index)
{
    OwnPatterns::Choose(index);
    ResetPractice();
    if (onPatternsChanged.HasSubscribers())
        onPatternsChanged.Invoke();
}

void OwnBreath::Refresh()
{
    ResetPractice();
    if (onPatternsChanged.HasSubscribers())
        onPatternsChanged.Invoke();
}

void OwnBreath::Run()
{
    if (!OwnPatterns::Chosen()) {
        // Nothing to play: the play button stays up.
        if (playManager)
            playManager->Reset();
        return;
    }
    // After a reset this is the inhale; after a pause it is the ring that was interrupted, so the
    // practice goes on within the same phase.
    if (currentSector)
        currentSector->Run();
    else if (BreathSector* inhale = FirstSector(SectorType::Breath))
        inhale->Run();
    if (clock)
        clock->Run();
}

void OwnBreath::Pause()
{
    if (currentSector)
        currentSector->Pause();
    if (clock)
        clock->Pause();
}

// Remembers the ring under way, so that Pause and a later Run act on it and not on the inhale.
void OwnBreath::OnStart(BreathSector* sector) { currentSector = sector; }

void OwnBreath::OnResume(SectorType type)
{
    // A phase of length 0 is not breathed: no caption, no cue.
    if (Length(type) <= 0)
        return;
    ShowCaption(Caption(static_cast<std::size_t>(type)));
    // The cue marks a phase's start, once: a fresh start raises OnResume twice, and a resume
    // after a pause is no start.
    BreathSector* sector = FirstSector(type);
    if (!sector || sector == cued.get())
        return;
    cued = sector;
    Model::PhaseSpeech::Say(type);
    // At -1 no cue is played, while the phase has already been passed to the speech.
    if (Core::SoundManager::SET_INDEX != -1)
        Core::SoundManager::Instance().PlayCue(type);
}

// The cued ring is kept, so that resuming the same phase brings its caption back without a second
// cue.
void OwnBreath::OnPaused(Core::BreathState)
{
    Model::PhaseSpeech::Forget();
    ShowCaption(Caption(4));
}

void OwnBreath::OnComplete(SectorType type)
{
    const BreathPattern* pattern = OwnPatterns::Chosen();
    if (!pattern)
        return;
    // Phases of length 0 set no cued ring. Were it not cleared here, a phase that comes round
    // again with only such phases in between would be taken for a resume and stay silent.
    cued = nullptr;
    Model::PhaseSpeech::Forget();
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
        // Repetitions are counted here alone, so the hold after the exhale must complete even at
        // length 0. With 4 repetitions, the fourth completion makes the count 4 and finishes the
        // practice.
        if (++repetitions >= pattern->Repetitions()) {
            Finish(*pattern);
            return;
        }
        // Refills the rings for the next repetition before the inhale is run again.
        SetLengths(false);
        break;
    }
    if (BreathSector* sector = FirstSector(next))
        sector->Run();
}

void OwnBreath::Finish(const BreathPattern& pattern)
{
    // A copy, so that the dialog and the credited time rest on the pattern that was played,
    // whatever the reset does to the page.
    BreathPattern finished = pattern;
    ResetPractice();
    if (completeName)
        completeName->SetText(finished.name);
    if (completeLength)
        completeLength->SetText(finished.LengthText());
    if (completeDialog)
        completeDialog->Open();
    // The nominal time is credited, as for a level's training: pauses do not count.
    Controller::Save::SaveUserController::AddTrainingTime(finished.TotalSeconds());
    Controller::Save::SaveUserController::AddTrainingDay();
}

// The current ring is set before the play control is reset, since the Pause that follows acts on
// it. The caption comes after that, or the paused caption could stay in place of the pattern's
// name.
void OwnBreath::ResetPractice()
{
    repetitions = 0;
    SetLengths(true);
    currentSector = FirstSector(SectorType::Breath);
    cued = nullptr;
    Model::PhaseSpeech::Forget();
    // Goes through click(false) to Pause: the inhale, not started, stands paused at full length.
    if (playManager)
        playManager->Reset();
    const BreathPattern* pattern = OwnPatterns::IsLoaded() ? OwnPatterns::Chosen() : nullptr;
    if (clock) {
        clock->Pause();
        clock->Initialize(pattern ? pattern->TotalSeconds() : 0);
    }
    ShowCaption(pattern ? pattern->name : Caption(5));
    // For phases of 4, 7, 8 and 0 s and 4 repetitions this reads "4 · 7 · 8 · 0   4 × 00:19 =
    // 01:16".
    if (summary)
        summary->SetText(pattern ? pattern->PhasesText() + "   " + pattern->LengthText() : std::string());
}

void OwnBreath::SetLengths(bool stop)
{
    for (BreathSector* sector : Engine::Live(sectors)) {
        if (stop)
            sector->Stop(Length(sector->Type()));
        else
            sector->SetToDefault(Length(sector->Type()));
    }
}

float OwnBreath::Length(SectorType type) const
{
    // Set() asserts that the patterns are loaded, so that is asked first; without a pattern every
    // phase has length 0.
    const BreathPattern* pattern = OwnPatterns::IsLoaded() ? OwnPatterns::Chosen() : nullptr;
    return pattern ? pattern->Seconds(type) : 0.0f;
}

void OwnBreath::ShowCaption(const std::string& text)
{
    if (actionText)
        actionText->SetText(text);
}

std::string OwnBreath::Caption(std::size_t index) const
{
    if (index >= transactions.size() || !transactions[index])
        return {};
    return transactions[index]->Value().value_or("");
}

BreathSector* OwnBreath::FirstSector(SectorType type) const
{
    for (BreathSector* sector : Engine::Live(sectors)) {
        if (sector->Type() == type)
            return sector;
    }
    return nullptr;
}

}
