#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <cstddef>
#include <optional>

namespace Engine {
template<typename T>
class Fields;
}

namespace Controller::Save {
class Training;
}

namespace Model {

class LevelItem;

// The selected level's progress outside the level list (the desktop layout's training page shows
// it beside the rings): `row` is a level row bound to the selected level whenever the selection,
// the level's record or the collected experience changes. Checked once a frame while the view
// is active; what it shows comes from the level list's data, as a list row's does.
class SelectedLevelView : public Engine::Component {
public:
    Engine::Ref<LevelItem> row;

    void Update() override;

    static void Describe(Engine::Fields<SelectedLevelView>& f);

private:
    // What the row last showed, so that an unchanged frame binds nothing.
    struct Shown {
        std::size_t index = 0;
        int experience = 0;
        bool isOpen = false;
        bool isReached = false;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown;
};

}
