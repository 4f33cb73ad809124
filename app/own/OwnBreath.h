#pragma once

#include "app/core/Enums.h"
#include "app/core/ICountDown.h"
#include "app/i18n/TranslateData.h"
#include "app/own/BreathPattern.h"
#include "app/shell/Dialog.h"
#include "app/training/BreathSector.h"
#include "app/training/CountdownManager.h"
#include "app/training/PlayManager.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Own {

// The exercise page that plays the chosen one of the user's own patterns with the phase page's
// rings, counters, captions, cues and clock. A practice repeats the pattern's four phases for its
// repetitions; when the last one ends, the page credits the practice's nominal time to the profile
// and counts the day as a training day, and shows a short completion dialog. It earns no
// experience, ticks no checklist row and asks for no rating. A phase of length 0 passes in about
// two frames, silently, with the caption left as it was.
//
// States: ready, running (a ring counts down, the clock runs) and paused.
class OwnBreath : public Engine::Component, public Interfaces::ICountDown {
public:
    // One ring per phase, found by type.
    std::vector<Engine::Ref<Model::BreathSector>> sectors;
    // The phase caption; the pattern's name while ready.
    Engine::Ref<Engine::Text> actionText;
    // The chosen pattern's phases ("4 · 7 · 8 · 0") and length, under the caption.
    Engine::Ref<Engine::Text> summary;
    Engine::Ref<Core::PlayManager> playManager;
    // Counts the practice's nominal time down.
    Engine::Ref<Core::CountdownManager> clock;
    Engine::Ref<Engine::CanvasGroup> canvas;
    Engine::Ref<Core::Dialog> completeDialog;
    // The completion dialog's lines: the pattern's name and its length.
    Engine::Ref<Engine::Text> completeName;
    Engine::Ref<Engine::Text> completeLength;
    // Captions: 0 inhale, 1 hold after the inhale, 2 exhale, 3 hold after the exhale, 4 paused,
    // 5 shown when there is no pattern to play.
    std::vector<const Model::TranslateData*> transactions;
    // The presets' names for a fresh start: box, 4-7-8, coherent, long exhale.
    std::vector<const Model::TranslateData*> presetNames;

    // Raised after the chosen pattern or the list changed (the list shows it again).
    Engine::Event<> onPatternsChanged;

    Core::CountDown Type() const override { return Core::CountDown::Own; }
    // The level record is kept for the switcher but plays no part here.
    Controller::Save::Training* ActiveTraining() const override { return training; }
    void SetActiveTraining(Controller::Save::Training* value) override { training = value; }
    // True while a ring counts down; the page is paused through its play control first.
    bool IsRunning() override;
    void Visibility(bool state) override;
    // Back to ready with the chosen pattern.
    void Reset() override;

    // Loads the patterns (the presets on a fresh start), takes a pattern given on the command
    // line, and joins the rings and the play control.
    void Awake() override;
    // With a pattern from the command line, opens this page once every page is set up.
    void Start() override;

    // Plays pattern `index` from now on: a practice under way is dropped.
    void Choose(std::size_t index);
    // Shows the chosen pattern again after the list changed.
    void Refresh();
    // Repetitions finished in the practice under way.
    std::int32_t Repetitions() const { return repetitions; }

    static void Describe(Engine::Fields<OwnBreath>& f);

private:
    void Run();
    void Pause();
    void OnStart(Model::BreathSector* sector);
    void OnResume(Core::SectorType type);
    void OnPaused(Core::BreathState state);
    void OnComplete(Core::SectorType type);
    void Finish(const BreathPattern& pattern);
    // Stops every ring at the chosen pattern's lengths, sets the clock and shows the name.
    void ResetPractice();
    void SetLengths(bool stop);
    void ShowCaption(const std::string& text);
    std::string Caption(std::size_t index) const;
    float Length(Core::SectorType type) const;
    Model::BreathSector* FirstSector(Core::SectorType type) const;

    Controller::Save::Training* training = nullptr;
    Engine::Ref<Model::BreathSector> currentSector;
    // The phase whose cue played last; none once a phase completes.
    Engine::Ref<Model::BreathSector> cued;
    std::int32_t repetitions = 0;
};

}
