/*
 * Builds the checklist rows and feeds the training clock. Initialization does the whole rebuild
 * and Stop repeats it when a training ends, while Check only ticks rows already in items. The
 * count is read from the user profile at each rebuild or check, so the profile must be in place
 * first.
 */
#include "app/training/CurrentTrainingController.h"

#include "app/core/TrainingData.h"
#include "app/store/SaveUserController.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

#include <vector>

namespace Controller {

void CurrentTrainingController::Describe(Engine::Fields<CurrentTrainingController>& f)
{
    f.Field("countdown", &CurrentTrainingController::countdown)
        .Field("content", &CurrentTrainingController::content)
        .Field("itemTemplate", &CurrentTrainingController::itemTemplate)
        .Operation("Check", &CurrentTrainingController::Check)
        .Operation("Run", &CurrentTrainingController::Run)
        .Operation("Pause", &CurrentTrainingController::Pause);
}

void CurrentTrainingController::OnCompleted(Model::BreathSector::TrainingCompleted& completed)
{
    completed.Subscribe(this, &CurrentTrainingController::Stop);
}

void CurrentTrainingController::Initialization(Core::CountDown type, const Controller::Save::Training& training)
{
    Engine::Scene& scene = Object().GetScene();
    if (content) {
        for (auto& child : content->Children()) {
            // A template placed under the rows would otherwise be lost with them.
            if (itemTemplate && child.get() == &itemTemplate->Object())
                continue;
            scene.Destroy(*child);
        }
    }
    // Cleared before the template check, so items keeps no destroyed rows even when no new ones
    // are made.
    items.clear();

    // The exercise without holds takes the simple amount. A missing level leaves the clock's value
    // alone, but the rows are still built.
    if (const Model::TrainingData* level = training.data; level && countdown)
        countdown->Initialize(type == Core::CountDown::PhaseBreath ? level->GetSimpleAmount() : level->GetAmount());
    else if (!level)
        Engine::Log::Error("Controller::CurrentTrainingController::Initialization(): the level record has no level asset");

    if (!content || !itemTemplate) {
        Engine::Log::Error("Controller::CurrentTrainingController::Initialization(): no row template or no place for the rows");
        return;
    }
    int count = TodaysCount();
    for (int i = 0; i < ROWS; ++i) {
        Model::CheckItem& row = scene.Instantiate(*itemTemplate, *content);
        // With a count of 2, rows 1 and 2 are ticked; a count of 5 ticks all three.
        if (i < count)
            row.Ckeck();
        row.SetNum(i + 1);
        // Scripts find a row by its number: //Checklist/Rows/Row2.
        row.Object().name = "Row" + std::to_string(i + 1);
        items.push_back(&row);
    }
}

// Only adds ticks, so a count that has dropped shows only after Initialization rebuilds the rows.
void CurrentTrainingController::Check()
{
    int count = TodaysCount();
    for (int i = 0; i < int(items.size()); ++i) {
        if (i < count && items[i])
            items[i]->Ckeck();
    }
}

void CurrentTrainingController::Run()
{
    if (countdown)
        countdown->SetIsRunning(true);
}

void CurrentTrainingController::Pause()
{
    if (countdown)
        countdown->SetIsRunning(false);
}

// Its parameters match the TrainingCompleted event, so it can be subscribed directly.
void CurrentTrainingController::Stop(Core::CountDown type, const Controller::Save::Training& training) { Initialization(type, training); }

int CurrentTrainingController::TodaysCount() { return Controller::Save::SaveUserController::Model->trainingCount; }

}
