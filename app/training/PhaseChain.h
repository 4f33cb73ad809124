#pragma once

#include "app/core/Enums.h"
#include "app/store/Training.h"
#include "app/training/BreathSector.h"
#include "app/training/PlayManager.h"
#include "engine/scene/Ref.h"

#include <cstdint>
#include <vector>

namespace Model {
class TrainingData;
}

namespace Model {

// The phase sectors of one breathing page run as a chain: inhale, hold, exhale, hold, then the
// inhale again, counted in repetitions. It keeps the phase that started last and the repetitions
// of the training under way; the page keeps its captions, dialog and clock. The breath manager
// and the standalone breathing page each hold one over their own `sectors`.
class PhaseChain {
public:
    using Sectors = std::vector<Engine::Ref<BreathSector>>;

    // `sectors` is the page's own array, read at every call, so that the scene may fill it later.
    explicit PhaseChain(const Sectors& sectors)
        : sectors(sectors) { }
    PhaseChain(const PhaseChain&) = delete;
    PhaseChain& operator=(const PhaseChain&) = delete;

    // The phase that follows `type`: HoldOut is followed by Breath.
    static Core::SectorType Next(Core::SectorType type);
    // The length in seconds a level gives a phase; the phase mode gives both holds 0.
    static float Length(const TrainingData& level, Core::SectorType type, Core::CountDown kind);

    // Subscribes the page to every sector, in array order: SetCurrentSector to OnStart, the
    // phase caption then StartSector to OnComplete, the phase caption to OnResume, the state
    // caption to OnPause, SetToDefault then FinishTraining to OnFinishTraining; then, with
    // `stops`, the sector's Stop to it. The page's operations are bound as its most derived ones.
    template<typename Page>
    void Subscribe(Page* page, BreathSector::TrainingCompleted* stops) const;
    // The play control's click(true) calls the page's Run and click(false) calls `pause`, for as
    // long as the page lives.
    template<typename Page, typename OnPause>
    static void FollowPlay(Page* page, Core::PlayManager* play, OnPause pause);
    // The level setter of a page, `where` naming it in the log: a missing record is refused;
    // otherwise a training under way is reset (not before the first record), `training` takes
    // the record, `prepare` runs, and the page sets its lengths and shows the level caption.
    template<typename Page, typename Prepare>
    static void Adopt(Page& page, Controller::Save::Training*& training, Controller::Save::Training* value, const char* where, Prepare prepare);

    // The first sector of the phase, or none.
    BreathSector* First(Core::SectorType type) const;
    // The sector that started last; none until the first play and until a rewind.
    BreathSector* Current() const { return current.get(); }
    void SetCurrent(BreathSector* sector) { current = sector; }
    // Repetitions finished in the training under way.
    std::int32_t Repetitions() const { return repetitions; }

    // Play: on the first play the inhale starts fresh, otherwise the current phase resumes (a
    // running one is left alone).
    void Run();
    // Pauses the current phase; before the first play there is none to pause.
    void Pause();
    // Starts the phase that follows `type`, if the page has one.
    void StartAfter(Core::SectorType type);
    // True when a phase counts down; the page is then paused through `play` first.
    bool PauseIfRunning(Core::PlayManager* play);
    // Sets every sector to the level's length for its phase, with empty rings.
    void SetLengths(const TrainingData& level, Core::CountDown kind) const;
    // Counts a finished repetition; true when the count has reached `target`, the level's
    // repetition count (a count of 0 or less is never reached).
    bool CountRepetition(std::int32_t target) { return ++repetitions == target; }
    void ClearRepetitions() { repetitions = 0; }
    // The inhale becomes the current phase again, not started.
    void Rewind() { current = First(Core::SectorType::Breath); }

private:
    // A page was given no level record: an authoring or store error, asserted and logged.
    static void RefuseMissingRecord(const char* where);

    const Sectors& sectors;
    Engine::Ref<BreathSector> current;
    std::int32_t repetitions = 0;
};

template<typename Page>
void PhaseChain::Subscribe(Page* page, BreathSector::TrainingCompleted* stops) const
{
    auto phaseText = static_cast<void (Page::*)(Core::SectorType)>(&Page::UpdateActionText);
    auto stateText = static_cast<void (Page::*)(Core::BreathState)>(&Page::UpdateActionText);
    auto lengths = static_cast<void (Page::*)()>(&Page::SetToDefault);
    for (BreathSector* sector : Engine::Live(sectors)) {
        sector->OnStart.Subscribe(page, &Page::SetCurrentSector);
        sector->OnComplete.Subscribe(page, phaseText);
        sector->OnComplete.Subscribe(page, &Page::StartSector);
        sector->OnResume.Subscribe(page, phaseText);
        sector->OnPause.Subscribe(page, stateText);
        sector->OnFinishTraining.Subscribe(page, lengths);
        sector->OnFinishTraining.Subscribe(page, &Page::FinishTraining);
        if (stops)
            sector->Subscribe(*stops);
    }
}

template<typename Page, typename OnPause>
void PhaseChain::FollowPlay(Page* page, Core::PlayManager* play, OnPause pause)
{
    if (!play)
        return;
    play->click.Add(page->GetLifeToken(), [page, pause](bool flag) {
        if (flag)
            page->Run();
        else
            pause();
    });
}

template<typename Page, typename Prepare>
void PhaseChain::Adopt(Page& page, Controller::Save::Training*& training, Controller::Save::Training* value, const char* where, Prepare prepare)
{
    if (!value) {
        RefuseMissingRecord(where);
        return;
    }
    if (training)
        page.ResetCurrentTraining();
    training = value;
    prepare();
    page.SetToDefault();
    page.UpdateActionText(Core::BreathState::Default);
}

}
