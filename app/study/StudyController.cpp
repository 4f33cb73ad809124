/*
 * Builds the study list from SaveTrainingController::List and keeps a map from level to row, so
 * that a later refresh updates the existing rows instead of building new ones. UpdateList has
 * nothing to refresh until CreateList has run. Describe exposes the refresh and the lock dialog as
 * named operations.
 */
#include "app/study/StudyController.h"

#include "app/core/TrainingData.h"
#include "app/shell/Dialog.h"
#include "app/store/SaveTrainingController.h"
#include "app/study/StudyItem.h"
#include "app/study/StudyViewController.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/ScrollView.h"

#include <string>

namespace Controller {

using Controller::Save::SaveTrainingController;

void StudyController::Awake() { CreateList(); }

void StudyController::CreateList()
{
    if (!scroll || !scroll->content || !studyTemplate)
        return;
    Engine::SceneObject& content = *scroll->content->Owner();
    // Taken by reference: UpdateItem stores the record's address in the row, so a copy would leave
    // the row pointing at a dead local.
    for (auto& record : *SaveTrainingController::List) {
        if (!record.data || !record.data->StudyData())
            continue;
        auto& row = content.GetScene().Instantiate(*studyTemplate, content);
        row.Object().name = "Study" + std::to_string(record.level);
        row.UpdateItem(record);
        row.SetView(view.get());
        studies[record.level] = &row;
    }
}

void StudyController::UpdateList()
{
    for (auto& record : *SaveTrainingController::List) {
        auto row = studies.find(record.level);
        // Levels without an article have no entry in the map, and a row's reference may be empty;
        // both are passed over.
        if (row != studies.end() && row->second)
            row->second->UpdateItem(record);
    }
}

void StudyController::LockDialog()
{
    if (lockDialog)
        lockDialog->Open();
}

void StudyController::Describe(Engine::Fields<StudyController>& f)
{
    f.Field("scroll", &StudyController::scroll)
        .Field("studyTemplate", &StudyController::studyTemplate)
        .Field("view", &StudyController::view)
        .Field("lockDialog", &StudyController::lockDialog)
        .Operation("UpdateList", &StudyController::UpdateList)
        .Operation("LockDialog", &StudyController::LockDialog);
}

}
