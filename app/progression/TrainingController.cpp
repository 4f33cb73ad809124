#include "app/progression/TrainingController.h"

#include "app/core/TrainingData.h"
#include "app/progression/CountDownSwitcherController.h"
#include "app/progression/LevelItem.h"
#include "app/shell/ConfirmationDialog.h"
#include "app/store/SaveTrainingController.h"
#include "app/store/SaveUserController.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ScrollView.h"

namespace Controller {

using Controller::Save::SaveTrainingController;
using Controller::Save::SaveUserController;

void TrainingController::Describe(Engine::Fields<TrainingController>& f)
{
    f.Field("scrollRect", &TrainingController::scrollRect)
        .Field("levelItemTemplate", &TrainingController::levelItemTemplate)
        .Field("changeLevel", &TrainingController::changeLevel)
        .Operation("UpdateLevel", &TrainingController::UpdateLevel)
        .Operation("AddExperience", &TrainingController::AddExperience);
}

void TrainingController::Awake()
{
    levels.clear();
    select.Subscribe(this, static_cast<void (TrainingController::*)(Model::LevelItem*)>(&TrainingController::Select));
    if (changeLevel)
        changeLevel->response.Subscribe(this, static_cast<void (TrainingController::*)(bool)>(&TrainingController::Select));
    if (!scrollRect || !scrollRect->content || !scrollRect->content->Owner() || !levelItemTemplate)
        return;
    Engine::SceneObject& content = *scrollRect->content->Owner();
    // The row of the record every exercise page takes. The set-up leaves one record selected; were
    // there several, the list would still mark the one the pages run.
    const Controller::Save::Training* selectedRecord = SaveTrainingController::GetSelectedTraining();
    for (auto& record : *SaveTrainingController::List) {
        Model::LevelItem& row = Object().GetScene().Instantiate(*levelItemTemplate, content);
        // Scripts find a row by its level: //Levels/Level7.
        row.Object().name = "Level" + std::to_string(record.level);
        row.Initialization(&record);
        levels.push_back(&row);
        if (&record == selectedRecord)
            selectedLevel = &row;
    }
}

void TrainingController::Start()
{
    auto& user = *SaveUserController::Model;
    if (user.isLevelUpdate)
        return;
    // The flag reaches disk with the profile write of the first grant.
    user.isLevelUpdate = true;
    for (int grant : START_GRANTS)
        AddExperience(grant);
}

void TrainingController::AddExperience(int experience)
{
    int total = experience + SaveUserController::Model->experience;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        Model::LevelItem* row = levels[i].get();
        Controller::Save::Training* record = row->Training();
        if (!record || record->isReached || !record->data)
            continue;
        int need = record->data->ExperienceNeed();
        if (total < need) {
            if (row->update.HasSubscribers())
                row->update.Invoke(need, total);
            continue;
        }
        record->isReached = true;
        SaveTrainingController::Save(*record);
        if (i + 1 < levels.size()) {
            Model::LevelItem* next = levels[i + 1].get();
            next->Training()->isOpen = true;
            if (next->unlock.HasSubscribers())
                next->unlock.Invoke(row);
            SaveTrainingController::Save(*next->Training());
        }
        // What the total held beyond the need is not carried into the next level.
        SaveUserController::AddExperience(0);
        if (row->update.HasSubscribers())
            row->update.Invoke(need, 0);
        return;
    }
    SaveUserController::AddExperience(total);
}

void TrainingController::UpdateLevel()
{
    for (Model::LevelItem* row : Engine::Live(levels))
        row->UpdateViewState();
}

void TrainingController::Select(Model::LevelItem* item)
{
    tmpLevel = item;
    // The query pauses a running breathing page or mouth-breath test and ends a control pause.
    for (Interfaces::ICountDown* page : CountDownSwitcherController::Instance().List()) {
        if (page->IsRunning()) {
            if (changeLevel)
                changeLevel->Open();
            return;
        }
    }
    Select(true);
}

void TrainingController::Select(bool state)
{
    if (changeLevel)
        changeLevel->Close();
    if (!state || !tmpLevel)
        return;
    Model::LevelItem* previous = selectedLevel.get();
    if (previous)
        previous->MarkSelected(false);
    tmpLevel->MarkSelected(true);
    // The new record reaches the disk before the old one is unselected there: a crash between the
    // two writes leaves both selected, which the next start repairs, never none. The row already
    // selected is written once, selected.
    if (previous && previous != tmpLevel.get() && previous->Training())
        SaveTrainingController::SaveSelection(*tmpLevel->Training(), *previous->Training());
    else if (tmpLevel->Training())
        SaveTrainingController::Save(*tmpLevel->Training());
    selectedLevel = tmpLevel;
    for (Interfaces::ICountDown* page : CountDownSwitcherController::Instance().List())
        page->SetActiveTraining(selectedLevel->Training());
}

}
