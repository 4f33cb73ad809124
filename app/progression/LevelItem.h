#pragma once

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <cstddef>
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
namespace Controller {
class TrainingController;
}
namespace Controller::Save {
class Training;
}

namespace Model {

// One row of the level list, a view of the level it is bound to: the level number with a progress
// bar ("collected/needed" while the level is open), or only a lock marker while it is locked; the
// selected marker and the badge of a newly opened level. What it shows comes from the level list's
// data (the record, the badge flag), so a row bound to another level shows that level wholly.
// Tapping an open or reached row asks the exercise switcher whether the current exercise kind is
// available on the level and then hands the row to the level list.
class LevelItem : public Engine::Component {
public:
    // The row's display state, derived from its record.
    enum class LevelSate : std::int32_t {
        Lock = 0,
        Open = 1,
        Reached = 2,
    };

    // (needed, current): refreshes the bar. The level list raises it on the row showing the level.
    Engine::Event<int, int> update;
    // Raised by the level list on the row showing a level that just opened, with the row of the
    // level before it (none while that one is out of view).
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
    // The index of the level shown in the level list's data.
    std::size_t Index() const { return index; }
    LevelSate State() const { return state; }

    // Listens to its own update, unlock and button.
    void Awake() override;
    // Shows level `index` of `list`: number, state, bar, selected marker and badge.
    void Bind(Controller::TrainingController& list, std::size_t index);
    // Recomputes the state and shows the parts that belong to it.
    void UpdateViewState();
    // An open row shows current/needed; a reached row a full bar; a locked row ignores it.
    void UpdateBarValue(int needed, int current);
    // Selects the level shown or not through the level list, and stores the flag.
    void Select(bool state);
    // Shows the selected marker or not and hides the badge; the level list keeps the flags.
    void ShowSelected(bool state);

    static void Describe(Engine::Fields<LevelItem>& f);

private:
    // Shows the level again from the list's data, with an empty bar: the level just opened.
    void Unlock(LevelItem* previous);
    void OnClick();
    // Names the row for the self-voicing: "Level 7", with "locked" or "chosen".
    void Name(bool isSelected);

    Engine::Ref<Controller::TrainingController> list;
    std::size_t index = 0;
    Controller::Save::Training* training = nullptr;
    LevelSate state = LevelSate::Lock;
};

}
