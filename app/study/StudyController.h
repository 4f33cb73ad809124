#pragma once

#include "app/core/Singleton.h"

#include <cstdint>
#include <map>

namespace Engine {
class ScrollView;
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

// The study list: one row per level that has an article, in level order, built once at
// creation and refreshed on request.
class StudyController : public Core::Singleton<StudyController> {
public:
    // Its content object receives the rows.
    Engine::ScrollView* scroll = nullptr;
    Model::StudyItem* studyTemplate = nullptr;
    StudyViewController* view = nullptr;
    // Shown for a locked article.
    Core::Dialog* lockDialog = nullptr;
    // The row of each level.
    std::map<std::int32_t, Model::StudyItem*> studies;

    void Awake() override;
    // One row per level record with an article; rows are named Study<level>.
    void CreateList();
    // Refreshes every row from its level record.
    void UpdateList();
    // Opens the lock dialog.
    void LockDialog();

    static void Describe(Engine::Fields<StudyController>& f);
};

}
