#pragma once

#include "engine/core/Event.h"
#include "app/core/Singleton.h"
#include "app/progression/LevelItem.h"
#include "engine/scene/Ref.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace Engine {
template<typename T> class Fields;
class ScrollView;
class VirtualList;
}
namespace Controller {
class ConfirmationDialog;
}
namespace Controller::Save {
class Training;
}

namespace Controller {

// The level list: the level records in a scroll view, the selection of the level every exercise
// page runs, the one-time experience grants of a new profile, and the experience operation that
// reaches levels and opens the next ones. The state of each level (its record, the badge of a
// newly opened level, the selection) is kept here and a row only shows the level it is bound to:
// when the scroll view is a VirtualList only the rows in view exist, otherwise every row is made at
// once.
class TrainingController : public Core::Singleton<TrainingController> {
public:
    // The one-time grants of a new profile, in the order they are added.
    static constexpr std::array<int, 4> START_GRANTS { 3, 6, 9, 12 };

    // One level of the list.
    struct Level {
        Controller::Save::Training* record = nullptr;
        // Opened while the list ran and neither selected nor unselected since: its row shows the
        // badge.
        bool isNew = false;
    };

    // A row's click hands the row here; the controller's Select(LevelItem) listens.
    Engine::Event<Model::LevelItem*> select;
    // The rows go under this scroll view's content.
    Engine::Ref<Engine::ScrollView> scrollRect;
    Engine::Ref<Model::LevelItem> levelItemTemplate;
    // Asks whether to change the level while an exercise runs.
    Engine::Ref<Controller::ConfirmationDialog> changeLevel;
    // The levels, in the order of the level records (ascending level).
    std::vector<Level> levels;

    // The record of the selected level, or none.
    Controller::Save::Training* SelectedTraining() const;
    // The row showing the selected level; none while it is out of view.
    Model::LevelItem* SelectedLevel() const;
    // Takes the level `row` shows as the selected one, storing nothing; none forgets the selection.
    void SetSelectedLevel(Model::LevelItem* row);
    // The row showing the level chosen by the last tap, which is held until the choice is
    // confirmed; none while it is out of view.
    Model::LevelItem* PendingLevel() const;
    // The row showing level `index` now, or none.
    Model::LevelItem* RowAt(std::size_t index) const;

    // Builds the list over the level records, each row named Level<N>.
    void Awake() override;
    // The one-time grants of a new profile (START_GRANTS).
    void Start() override;

    // Adds `experience` to the stored experience. The first unreached level whose need the total
    // meets is reached, the next level opens and the stored experience restarts at 0 (the surplus
    // is dropped); otherwise the total is stored and the rows of every unreached level are told of
    // it.
    void AddExperience(int experience);
    // Refreshes the view of every row.
    void UpdateLevel();
    // A row was tapped: selects at once, or asks first while an exercise page runs.
    void Select(Model::LevelItem* item);
    // The confirmation's answer: moves the selection to the pending level and hands its record to
    // every exercise page, or drops the change.
    void Select(bool state);
    // Sets level `index`'s selected flag without storing it, and drops its badge.
    void MarkSelected(std::size_t index, bool state);

    static void Describe(Engine::Fields<TrainingController>& f);

private:
    Engine::VirtualList* List() const;
    // The rows that exist now.
    std::vector<Model::LevelItem*> Rows() const;

    std::optional<std::size_t> selected;
    std::optional<std::size_t> pending;
    // Every level's row while the scroll view is a plain ScrollView; empty with a VirtualList.
    std::vector<Engine::Ref<Model::LevelItem>> rows;
};

}
