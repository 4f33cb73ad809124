/*
 * Compares the selected level's index, flags and experience with what was last shown and rebinds
 * the row only on a difference.
 */
#include "app/progression/SelectedLevelView.h"

#include "app/progression/LevelItem.h"
#include "app/progression/TrainingController.h"
#include "app/store/SaveUserController.h"
#include "app/store/Training.h"
#include "engine/scene/Fields.h"

namespace Model {

void SelectedLevelView::Describe(Engine::Fields<SelectedLevelView>& f) { f.Field("row", &SelectedLevelView::row); }

void SelectedLevelView::Update()
{
    if (!row)
        return;
    auto& list = Controller::TrainingController::Instance();
    const Controller::Save::Training* selected = list.SelectedTraining();
    if (!selected)
        return;
    // The record is matched by address, and the loop ends at the first hit because now is then
    // set.
    std::optional<Shown> now;
    for (std::size_t i = 0; i < list.levels.size() && !now; ++i) {
        if (list.levels[i].record == selected)
            now = Shown { i, Controller::Save::SaveUserController::Model->experience, selected->isOpen, selected->isReached };
    }
    // A selected record that is not in the list leaves the row as it was.
    if (!now || now == shown)
        return;
    shown = now;
    row->Bind(list, now->index);
}

}
