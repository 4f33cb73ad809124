#pragma once

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <cstdint>

namespace Engine {
template<typename T> class Fields;
class Button;
class Image;
class Text;
}
namespace Core {
class NotificationManager;
}
namespace Controller::Save {
class Training;
}

namespace Model {

// One row of the level list: the level number with a progress bar ("collected/needed" while the
// level is open), or only a lock marker while it is locked; the selected marker and the badge of a
// newly opened level. Tapping an open or reached row asks the exercise switcher whether the
// current exercise kind is available on the level and then hands the row to the level list.
class LevelItem : public Engine::Component {
public:
    // The row's display state, derived from its record.
    enum class LevelSate : std::int32_t {
        Lock = 0,
        Open = 1,
        Reached = 2,
    };

    // (needed, current): refreshes the bar; the row listens from Initialization on.
    Engine::Event<int, int> update;
    // Raised with the previous row when this row's level opens.
    Engine::Event<LevelItem*> unlock;
    Engine::Ref<Engine::Text> level;
    Engine::Ref<Engine::Image> selected;
    Engine::Ref<Engine::Image> locked;
    Engine::Ref<Engine::Image> bar;
    // The empty track drawn behind the bar, shown and hidden with it; optional.
    Engine::Ref<Engine::Image> track;
    Engine::Ref<Engine::Text> barValue;
    Engine::Ref<Engine::Button> button;
    Engine::Ref<Core::NotificationManager> notify;

    Controller::Save::Training* Training() const { return training; }
    void SetTraining(Controller::Save::Training* value) { training = value; }
    LevelSate State() const { return state; }

    // Listens to its own unlock.
    void Awake() override;
    // Binds the row to its record once, right after the row is made.
    void Initialization(Controller::Save::Training* record);
    // Recomputes the state and shows the parts that belong to it.
    void UpdateViewState();
    // An open row shows current/needed; a reached row a full bar; a locked row ignores it.
    void UpdateBarValue(int needed, int current);
    // Marks the row selected or not, stores the flag and hides the badge.
    void Select(bool state);
    // Select without storing: the level list stores a change of selection itself, the new
    // record before the old one.
    void MarkSelected(bool state);
    // Shows this row as newly opened: both rows' views, an empty bar, the badge, and the
    // "open_level" analytics event.
    void Unlock(LevelItem* previous);

    static void Describe(Engine::Fields<LevelItem>& f);

private:
    void OnClick();

    Controller::Save::Training* training = nullptr;
    LevelSate state = LevelSate::Lock;
};

}
