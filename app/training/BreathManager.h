#pragma once

#include "app/core/Enums.h"
#include "app/core/ICountDown.h"
#include "app/i18n/TranslateData.h"
#include "app/shell/Dialog.h"
#include "app/store/Training.h"
#include "app/training/BreathSector.h"
#include "app/training/CurrentTrainingController.h"
#include "app/training/IRewardController.h"
#include "app/training/PhaseChain.h"
#include "app/training/PlayManager.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Managers {

// The guided breathing training of one exercise page. It chains the four phase sectors into
// repetitions (inhale, hold, exhale, hold) and a training of the level's repetition count, shows
// the phase, level and paused captions, plays the phase cues, runs the training clock with the
// training, and on the last repetition resets everything, opens the completion dialog and
// credits the training's nominal length to the profile. The modes supply the exercise kind, the
// running test and the level setter.
//
// States: ready (nothing under way), running (a sector counts down, the clock runs) and paused.
class BreathManager : public Engine::Component, public Interfaces::ICountDown {
public:
    // Raised with the kind and the old record when a training finishes and whenever a level is
    // adopted after the first one. The checklist's Stop subscribes first, then every sector's.
    Model::BreathSector::TrainingCompleted onTrainingCompleted;
    // One sector per phase; array order is the order of subscription, and a phase is found as
    // the first sector of its type.
    std::vector<Engine::Ref<Model::BreathSector>> sectors;
    // The page's caption.
    Engine::Ref<Engine::Text> actionText;
    Engine::Ref<Core::PlayManager> playManager;
    // Opened when a training finishes.
    Engine::Ref<Core::Dialog> completeDialog;
    Engine::Ref<Engine::CanvasGroup> canvas;
    Engine::Ref<Controller::CurrentTrainingController> trainingController;
    // Captions: 0 inhale, 1 hold after the inhale, 2 exhale, 3 hold after the exhale, 4 the word
    // before the level number, 5 paused.
    std::vector<const Model::TranslateData*> transactionsBreath;

    Controller::CurrentTrainingController* TrainingController() const { return trainingController.get(); }
    // The sector that started last; none until the first play.
    Model::BreathSector* CurrentSector() const { return chain.Current(); }
    // Repetitions finished in the training under way.
    std::int32_t Repetitions() const { return chain.Repetitions(); }
    // The reward component found on the completion dialog's object, or none.
    Interfaces::IRewardController* RewardController() const { return dynamic_cast<Interfaces::IRewardController*>(rewardController.get()); }

    Controller::Save::Training* ActiveTraining() const override { return training; }
    void Visibility(bool state) override;
    // Adopts the selected level record again, resetting the training under way even when the
    // level is the same.
    void Reset() override;

    // Adopts the selected level, joins the checklist and the sectors, and follows the play
    // control.
    void Awake() override;
    // Sets every sector to the level's length for its phase (holds 0 for the phase mode).
    virtual void SetToDefault();
    // The cue and caption of a phase.
    virtual void UpdateActionText(Core::SectorType type);
    // The paused caption for Paused, the level caption for Default, nothing for Running.
    virtual void UpdateActionText(Core::BreathState state);
    virtual void SubscribeToSectors();
    // Counts a finished repetition; the last one finishes the training.
    virtual void FinishTraining();
    // Back to ready: no repetitions, the clock stopped and reset, every sector stopped at full
    // length, the inhale paused, the play button showing.
    virtual void ResetCurrentTraining();

    void SetCurrentSector(Model::BreathSector* sector);
    // Play: starts the inhale on the first play, otherwise resumes the current phase; runs the
    // clock.
    void Run();
    // Pause: pauses the current phase, if one has started, and stops the clock.
    void Pause();
    // Starts the phase that follows `type` (HoldOut is followed by Breath).
    void StartSector(Core::SectorType type);

    // The level caption: the word, a space, "#" and the level number.
    std::string LevelCaption() const;

    static void Describe(Engine::Fields<BreathManager>& f);

protected:
    // The level setter the modes share: resets a training under way (not on the first record),
    // takes the record, rebuilds the checklist and clock, sets the sector lengths and shows the
    // level caption.
    void Adopt(Controller::Save::Training* value);
    // The running test the modes share: a running page is paused through its play control and
    // answers true.
    bool PauseIfRunning();
    // The selected set's cue for the phase, unless the cues are switched off.
    void PlayCue(Core::SectorType type) const;
    // The current-language text of caption `index`, empty when it is missing.
    std::string Caption(std::size_t index) const;
    void ShowCaption(const std::string& text);

    Controller::Save::Training* training = nullptr;
    // The current sector and the repetitions, over `sectors`.
    Model::PhaseChain chain { sectors };
    // The component that implements IRewardController.
    Engine::Ref<Engine::Component> rewardController;
};

}
