#pragma once

#include "app/core/Singleton.h"
#include "engine/scene/Ref.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Engine {
class ScrollView;
class VirtualList;
template<typename T>
class Fields;
}

namespace Core {
class Dialog;
}

namespace Model {
class StudyItem;
}

namespace Controller {
class StudyViewController;
}
namespace Controller::Save {
class Training;
}

namespace Controller {

// The study list: one row per level that has an article, built once at creation and refreshed
// on request. The rows of firstLevels come first, in that order, then the others in level order.
// When the scroll view is a VirtualList only the rows in view exist; otherwise every row is made
// at once.
class StudyController : public Core::Singleton<StudyController> {
public:
    // Its content object receives the rows.
    Engine::Ref<Engine::ScrollView> scroll;
    Engine::Ref<Model::StudyItem> studyTemplate;
    Engine::Ref<StudyViewController> view;
    // Shown for a locked article.
    Engine::Ref<Core::Dialog> lockDialog;
    // The row of each level; empty with a VirtualList, whose rows come and go.
    std::map<std::int32_t, Engine::Ref<Model::StudyItem>> studies;
    // Levels whose articles stand at the top of the list (the safety articles a newcomer needs
    // before the first hold); each row keeps its own level number.
    std::vector<std::int32_t> firstLevels;

    void Awake() override;
    // One row per level record with an article; rows are named Study<level>.
    void CreateList();
    // The level records with an article, in the list's order.
    std::vector<Controller::Save::Training*> ListOrder() const;
    // Refreshes every row from its level record.
    void UpdateList();
    // Opens the lock dialog.
    void LockDialog();

    static void Describe(Engine::Fields<StudyController>& f);

private:
    Engine::VirtualList* List() const;

    // The level records with an article, in level order.
    std::vector<Controller::Save::Training*> entries;
};

}
