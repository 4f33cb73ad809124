/*
 * Keeps one entry per stored level record and runs selection and experience on those entries, so
 * the rows in the scroll view are only a display. Awake fills `levels` from the saved records,
 * notes the selected index and builds the rows; Start then gives a new profile its grants through
 * AddExperience. `selected` and `pending` are indices rather than row pointers, because a virtual
 * list has rows only for the levels in view. A tap goes through Select(LevelItem), which fills
 * `pending`, and Select(bool) moves the selection there, stores it and hands the record to the
 * exercise pages.
 */
#include "app/progression/TrainingController.h"

#include "app/core/TrainingData.h"
#include "app/progression/CountDownSwitcherController.h"
#include "app/progression/LevelItem.h"
#include "app/shell/ConfirmationDialog.h"
#include "app/store/SaveTrainingController.h"
#include "app/store/SaveUserController.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/services/Analytics.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/VirtualList.h"

#include <string>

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

// Null when the scroll view is a plain one or is not set; callers take that as the sign to use
// `rows` instead.
Engine::VirtualList* TrainingController::List() const { return dynamic_cast<Engine::VirtualList*>(scrollRect.get()); }

void TrainingController::Awake()
{
    // All state is rebuilt from the records, so indices left from an earlier list cannot point
    // into the new one.
    levels.clear();
    rows.clear();
    selected.reset();
    pending.reset();
    // Select is overloaded, so the cast names the version that takes a row; the dialog's answer
    // below needs the bool version.
    select.Subscribe(this, static_cast<void (TrainingController::*)(Model::LevelItem*)>(&TrainingController::Select));
    if (changeLevel)
        changeLevel->response.Subscribe(this, static_cast<void (TrainingController::*)(bool)>(&TrainingController::Select));
    // The level every exercise page takes. The set-up leaves one record selected; were there
    // several, the list would still take the one the pages run.
    const Controller::Save::Training* selectedRecord = SaveTrainingController::GetSelectedTraining();
    for (auto& record : *SaveTrainingController::List) {
        if (&record == selectedRecord)
            selected = levels.size();
        // The entry points at the record inside the saved list and does not copy it: flags set
        // through `levels` are what gets saved, and the records must keep their addresses while
        // the list is in use.
        levels.push_back({ &record });
    }
    // Without a place or a template for rows the levels and the selection are already filled, so
    // SelectedTraining still answers.
    if (!scrollRect || !scrollRect->content || !scrollRect->content->Owner() || !levelItemTemplate)
        return;
    // Scripts find a row by its level: //Levels/Level7.
    auto name = [this](std::size_t index) { return "Level" + std::to_string(levels[index].record->level); };
    // The virtual list makes and binds rows on demand through these callbacks. They test `self`
    // first, because `name` reads `levels` through `this` and must not run once the controller is
    // gone.
    if (auto* list = List()) {
        Engine::Ref<TrainingController> self(this);
        list->Show({ &levelItemTemplate->Object(), levels.size(),
            [self, name](std::size_t index) { return self ? name(index) : std::string(); },
            [self](Engine::SceneObject& row, std::size_t index) {
                if (auto* item = row.GetComponent<Model::LevelItem>(); item && self)
                    item->Bind(*self, index);
            },
            {} });
        return;
    }
    // A plain scroll view gets its rows here, in level order, so that a position in `rows` equals
    // the index in `levels`; RowAt relies on that.
    Engine::SceneObject& content = *scrollRect->content->Owner();
    for (std::size_t index = 0; index < levels.size(); ++index) {
        Model::LevelItem& row = Object().GetScene().Instantiate(*levelItemTemplate, content);
        row.Object().name = name(index);
        row.Bind(*this, index);
        rows.emplace_back(&row);
    }
}

void TrainingController::Start()
{
    auto& user = *SaveUserController::Model;
    if (user.isLevelUpdate)
        return;
    // The flag reaches disk with the profile write of the first grant.
    user.isLevelUpdate = true;
    // Each grant goes through AddExperience by itself, so a level reached midway drops its
    // surplus. With needs of 10 and 20, the grants 3 and 6 store 9, the grant 9 makes 18 and
    // reaches the first level, and the last grant leaves 12 stored towards the second.
    for (int grant : START_GRANTS)
        AddExperience(grant);
}

Model::LevelItem* TrainingController::RowAt(std::size_t index) const
{
    // An index whose row is out of view gives null here, so every caller has to cope with a level
    // that has no row.
    if (auto* list = List()) {
        Engine::SceneObject* row = list->RowAt(index);
        return row ? row->GetComponent<Model::LevelItem>() : nullptr;
    }
    return index < rows.size() ? rows[index].get() : nullptr;
}

std::vector<Model::LevelItem*> TrainingController::Rows() const
{
    std::vector<Model::LevelItem*> shown;
    if (auto* list = List()) {
        for (std::size_t index = list->FirstShown(); index < list->FirstShown() + list->ShownCount(); ++index) {
            if (Model::LevelItem* row = RowAt(index))
                shown.push_back(row);
        }
        return shown;
    }
    for (Model::LevelItem* row : Engine::Live(rows))
        shown.push_back(row);
    return shown;
}

Controller::Save::Training* TrainingController::SelectedTraining() const
{
    // Goes through the index and not the row, so the record is found even while the selected level
    // is scrolled out of view.
    return selected && *selected < levels.size() ? levels[*selected].record : nullptr;
}

Model::LevelItem* TrainingController::SelectedLevel() const { return selected ? RowAt(*selected) : nullptr; }

void TrainingController::SetSelectedLevel(Model::LevelItem* row)
{
    if (row)
        selected = row->Index();
    else
        selected.reset();
}

Model::LevelItem* TrainingController::PendingLevel() const { return pending ? RowAt(*pending) : nullptr; }

void TrainingController::AddExperience(int experience)
{
    // The sum is what gets compared and stored. With 8 stored and 5 added the total is 13: a need
    // of 20 tells the row (20, 13) and goes on, while a need of 10 reaches the level and drops the
    // 3 left over.
    int total = experience + SaveUserController::Model->experience;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        Controller::Save::Training* record = levels[i].record;
        if (!record || record->isReached || !record->data)
            continue;
        int need = record->data->ExperienceNeed();
        Model::LevelItem* row = RowAt(i);
        // A need that is not met does not end the search; the loop goes on to the later levels,
        // and their rows hear of the total as well.
        if (total < need) {
            if (row && row->update.HasSubscribers())
                row->update.Invoke(need, total);
            continue;
        }
        record->isReached = true;
        SaveTrainingController::Save(*record);
        if (row)
            row->UpdateViewState();
        // The last level has no successor to open, but reaching it still restarts the stored
        // experience below.
        if (i + 1 < levels.size()) {
            Level& next = levels[i + 1];
            // The open flag and the badge are set before the row is told, so a listener that reads
            // the level finds it already open.
            next.record->isOpen = true;
            next.isNew = true;
            Engine::Analytics::LogEvent("open_level", { { "level_number", next.record->level } });
            // A row out of view shows the opened level, badge included, when it is bound to it.
            if (Model::LevelItem* nextRow = RowAt(i + 1); nextRow && nextRow->unlock.HasSubscribers())
                nextRow->unlock.Invoke(row);
            SaveTrainingController::Save(*next.record);
        }
        // What the total held beyond the need is not carried into the next level.
        SaveUserController::AddExperience(0);
        if (row && row->update.HasSubscribers())
            row->update.Invoke(need, 0);
        // At most one level is reached per call, however large the total is.
        return;
    }
    // Runs only when no level was reached. The total already includes the stored experience, so it
    // is passed on as the new value and not as an increment.
    SaveUserController::AddExperience(total);
}

void TrainingController::UpdateLevel()
{
    for (Model::LevelItem* row : Rows())
        row->UpdateViewState();
}

void TrainingController::MarkSelected(std::size_t index, bool state)
{
    if (index >= levels.size() || !levels[index].record)
        return;
    levels[index].record->isSelected = state;
    levels[index].isNew = false;
    if (Model::LevelItem* row = RowAt(index))
        row->ShowSelected(state);
}

void TrainingController::Select(Model::LevelItem* item)
{
    // The index is kept because the row may show another level, or none, by the time the dialog is
    // answered.
    if (item)
        pending = item->Index();
    else
        pending.reset();
    // The query pauses a running breathing page or mouth-breath test and ends a control pause.
    for (Interfaces::ICountDown* page : CountDownSwitcherController::Instance().List()) {
        if (page->IsRunning()) {
            if (changeLevel)
                changeLevel->Open();
            return;
        }
    }
    // With no page running there is nothing to ask, so the tap counts as a yes.
    Select(true);
}

void TrainingController::Select(bool state)
{
    if (changeLevel)
        changeLevel->Close();
    // A refusal leaves `selected` and the records as they were. `pending` keeps its value after
    // either answer, until the next tap replaces it.
    if (!state || !pending || *pending >= levels.size() || !levels[*pending].record)
        return;
    std::optional<std::size_t> previous = selected;
    // Unmarking comes before marking because both can be the same level: tapping level index 2
    // while 2 is selected clears its flag and sets it again. The other order would leave it
    // unselected.
    if (previous)
        MarkSelected(*previous, false);
    MarkSelected(*pending, true);
    Controller::Save::Training& chosen = *levels[*pending].record;
    // The new record reaches the disk before the old one is unselected there: a crash between the
    // two writes leaves both selected, which the next start repairs, never none. The level already
    // selected is written once, selected.
    if (previous && *previous != *pending && levels[*previous].record)
        SaveTrainingController::SaveSelection(chosen, *levels[*previous].record);
    else
        SaveTrainingController::Save(chosen);
    // Set only after saving, which still needed the previous index; the pages get the record last,
    // with its selected flag already set.
    selected = pending;
    for (Interfaces::ICountDown* page : CountDownSwitcherController::Instance().List())
        page->SetActiveTraining(&chosen);
}

}
