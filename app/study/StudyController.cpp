/*
 * Builds the study list from the level records and keeps its rows up to date. Awake calls
 * CreateList, which fixes the order through ListOrder and then either hands a VirtualList the
 * callbacks that fill its rows or instantiates a row per entry. UpdateList later follows the same
 * split: it refreshes the VirtualList, or finds each row through studies.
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
#include "engine/ui/VirtualList.h"

#include <algorithm>
#include <string>

namespace Controller {

using Controller::Save::SaveTrainingController;

void StudyController::Awake() { CreateList(); }

// Null for a plain ScrollView and for a missing one, so callers use the result to choose between
// the two kinds of list.
Engine::VirtualList* StudyController::List() const { return dynamic_cast<Engine::VirtualList*>(scroll.get()); }

void StudyController::CreateList()
{
    if (!scroll || !scroll->content || !studyTemplate)
        return;
    // Kept in a member because the callbacks below look records up by row index after this method
    // has returned. Its size and order must stay as they were given to Show.
    entries = ListOrder();
    if (auto* list = List()) {
        // The callbacks can outlive this controller, so they hold a Ref and test it before
        // reaching entries or view.
        Engine::Ref<StudyController> self(this);
        list->Show({ &studyTemplate->Object(), entries.size(),
            [self](std::size_t index) { return self ? "Study" + std::to_string(self->entries[index]->level) : std::string(); },
            [self](Engine::SceneObject& row, std::size_t index) {
                if (auto* item = row.GetComponent<Model::StudyItem>(); item && self)
                    item->UpdateItem(*self->entries[index]);
            },
            [self](Engine::SceneObject& row) {
                if (auto* item = row.GetComponent<Model::StudyItem>(); item && self)
                    item->SetView(self->view.get());
            } });
        return;
    }
    Engine::SceneObject& content = *scroll->content->Owner();
    for (auto* entry : entries) {
        auto& record = *entry;
        auto& row = content.GetScene().Instantiate(*studyTemplate, content);
        row.Object().name = "Study" + std::to_string(record.level);
        row.UpdateItem(record);
        row.SetView(view.get());
        studies[record.level] = &row;
    }
}

// The pointers lead into SaveTrainingController::List itself, so rows see later flag changes. This
// relies on that vector never growing or shrinking after its set-up.
std::vector<Controller::Save::Training*> StudyController::ListOrder() const
{
    std::vector<Controller::Save::Training*> first, rest;
    for (auto& record : *SaveTrainingController::List) {
        if (!record.data || !record.data->StudyData())
            continue;
        bool pinned = std::find(firstLevels.begin(), firstLevels.end(), record.level) != firstLevels.end();
        (pinned ? first : rest).push_back(&record);
    }
    // The position in firstLevels is the rank. With firstLevels 7, 3 and records 1, 3, 5, 7, the
    // pinned records are collected as 3, 7 and sorted to 7, 3; the others follow, which gives 7,
    // 3, 1, 5. A level listed twice takes its first position and still gets one row.
    auto rank = [this](const Controller::Save::Training* record) {
        return std::find(firstLevels.begin(), firstLevels.end(), record->level) - firstLevels.begin();
    };
    std::stable_sort(first.begin(), first.end(), [&](auto* a, auto* b) { return rank(a) < rank(b); });
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

void StudyController::UpdateList()
{
    if (auto* list = List())
        return list->Refresh();
    for (auto& record : *SaveTrainingController::List) {
        auto row = studies.find(record.level);
        // Levels without an article have no entry in studies, and a row may be gone already; both
        // are skipped.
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
        .Field("firstLevels", &StudyController::firstLevels)
        .Operation("UpdateList", &StudyController::UpdateList)
        .Operation("LockDialog", &StudyController::LockDialog);
}

}
