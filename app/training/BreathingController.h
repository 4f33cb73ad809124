#pragma once

#include "app/core/Enums.h"
#include "app/core/ICountDown.h"
#include "app/shell/Dialog.h"
#include "app/store/Training.h"
#include "app/training/BreathSector.h"
#include "app/training/PhaseChain.h"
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

namespace Controller {

// A standalone simple breathing page: the phases chained into repetitions and trainings like the
// breath manager's, with fixed Russian captions, no sound, no checklist or clock, no reward and
// no credited time. Its rings are scaled by their share of the level's longest phase.
class BreathingController : public Engine::Component, public Interfaces::ICountDown {
public:
    static constexpr const char* INHALE = "Вдох";
    static constexpr const char* HOLD_IN = "Задержка после вдоха";
    static constexpr const char* EXHALE = "Выдох";
    static constexpr const char* HOLD_OUT = "Задержка после выдоха";
    static constexpr const char* PAUSED = "Пауза";
    static constexpr const char* LEVEL = "Тренировочный уровень #";

    // Raised with the record when a training finishes or another level is adopted.
    Engine::Event<const Controller::Save::Training&> OnTrainingCompleted;
    std::vector<Engine::Ref<Model::BreathSector>> sectors;
    Engine::Ref<Engine::Text> actionText;
    Engine::Ref<Core::PlayManager> playManager;
    Engine::Ref<Core::Dialog> completionTrainingDialog;
    Engine::Ref<Engine::CanvasGroup> canvas;

    Core::CountDown Type() const override { return Core::CountDown::Breath; }
    Controller::Save::Training* ActiveTraining() const override { return training; }
    // Resets a training under way (not for the first record), takes the record, scales the
    // rings, sets the lengths and shows the level caption.
    void SetActiveTraining(Controller::Save::Training* value) override;
    // True when a phase is counting down; the page is then paused through its play control first.
    bool IsRunning() override;
    void Visibility(bool state) override;
    void Reset() override;

    void Awake() override;
    // Sets every sector to the level's length for its phase.
    void SetToDefault();
    void UpdateActionText(Core::SectorType type);
    void UpdateActionText(Core::BreathState state);
    void SubscribeToSectors();
    void FinishTraining();
    void ResetCurrentTraining();
    void SetCurrentSector(Model::BreathSector* sector);
    void Run();
    void StartSector(Core::SectorType type);

    Model::BreathSector* CurrentSector() const { return chain.Current(); }
    std::int32_t Repetitions() const { return chain.Repetitions(); }

    // The scale of a phase's ring: its share of the longest phase, plus 0.2 when below 1.
    static float RingScale(float duration, float longest);

    static void Describe(Engine::Fields<BreathingController>& f);

private:
    void ScaleSectors();
    void ShowCaption(const std::string& text);

    Controller::Save::Training* training = nullptr;
    // The current sector and the repetitions, over `sectors`.
    Model::PhaseChain chain { sectors };
};

}
