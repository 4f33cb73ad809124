#pragma once

#include "engine/core/Event.h"
#include "app/core/Singleton.h"
#include "app/progression/LevelItem.h"
#include "engine/scene/Ref.h"

#include <array>
#include <vector>

namespace Engine {
template<typename T> class Fields;
class ScrollView;
}
namespace Controller {
class ConfirmationDialog;
}
namespace Model {
class LevelItem;
}

namespace Controller {

// The level list: one row per level record in a scroll view, the selection of the level every
// exercise page runs, the one-time experience grants of a new profile, and the experience
// operation that reaches levels and opens the next ones.
class TrainingController : public Core::Singleton<TrainingController> {
public:
    // The one-time grants of a new profile, in the order they are added.
    static constexpr std::array<int, 4> START_GRANTS { 3, 6, 9, 12 };

    // A row's click hands the row here; the controller's Select(LevelItem) listens.
    Engine::Event<Model::LevelItem*> select;
    // The rows go under this scroll view's content.
    Engine::Ref<Engine::ScrollView> scrollRect;
    Engine::Ref<Model::LevelItem> levelItemTemplate;
    // Asks whether to change the level while an exercise runs.
    Engine::Ref<Controller::ConfirmationDialog> changeLevel;
    // The rows, in the order of the level records (ascending level).
    std::vector<Engine::Ref<Model::LevelItem>> levels;

    Model::LevelItem* SelectedLevel() const { return selectedLevel.get(); }
    void SetSelectedLevel(Model::LevelItem* value) { selectedLevel = value; }
    // The row chosen by the last tap, held until the choice is confirmed.
    Model::LevelItem* PendingLevel() const { return tmpLevel.get(); }

    // Builds one row per level record, each named Level<N>.
    void Awake() override;
    // The one-time grants of a new profile (START_GRANTS).
    void Start() override;

    // Adds `experience` to the stored experience. The first unreached row whose need the total
    // meets is reached, the next row opens and the stored experience restarts at 0 (the surplus
    // is dropped); otherwise the total is stored and every unreached row is told of it.
    void AddExperience(int experience);
    // Refreshes every row's view.
    void UpdateLevel();
    // A row was tapped: selects at once, or asks first while an exercise page runs.
    void Select(Model::LevelItem* item);
    // The confirmation's answer: moves the selection to the pending row and hands its record to
    // every exercise page, or drops the change.
    void Select(bool state);

    static void Describe(Engine::Fields<TrainingController>& f);

private:
    Engine::Ref<Model::LevelItem> selectedLevel;
    Engine::Ref<Model::LevelItem> tmpLevel;
};

}
