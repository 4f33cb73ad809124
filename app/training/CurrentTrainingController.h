#pragma once

#include "app/core/Enums.h"
#include "app/training/BreathSector.h"
#include "app/training/CheckItem.h"
#include "app/training/CountdownManager.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"

#include <vector>

namespace Controller {

// A breathing page's progress displays: the day's checklist (three numbered rows, as many ticked
// as trainings were finished today, from the profile's trainingCount) and the training clock,
// which shows the nominal length of the level's training and runs while the training runs.
class CurrentTrainingController : public Engine::Component {
public:
    // The training clock.
    Engine::Ref<Core::CountdownManager> countdown;
    // The rows are placed under this object; its layout arranges them.
    Engine::Ref<Engine::SceneObject> content;
    // The row template, kept outside `content`.
    Engine::Ref<Model::CheckItem> itemTemplate;
    // The current rows in creation order.
    std::vector<Engine::Ref<Model::CheckItem>> items;

    // Appends this checklist's Stop to `completed`, so that a finished or abandoned training
    // rebuilds it.
    void OnCompleted(Model::BreathSector::TrainingCompleted& completed);
    // Replaces the rows by three new ones, ticked for today's count, and sets the clock to the
    // level's full training time for the exercise kind (inhale and exhale only for PhaseBreath).
    // The old rows go at the end of the frame; the clock's running state is kept.
    void Initialization(Core::CountDown type, const Controller::Save::Training& training);
    // Ticks the rows for today's count; called once a finished training has been counted.
    void Check();
    // Starts the clock.
    void Run();
    // Stops the clock.
    void Pause();
    // Initialization under the name the training's completion callback uses.
    void Stop(Core::CountDown type, const Controller::Save::Training& training);

    static void Describe(Engine::Fields<CurrentTrainingController>& f);

    static constexpr int ROWS = 3;

private:
    static int TodaysCount();
};

}
