#pragma once

#include "app/core/Enums.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <string>
#include <vector>

namespace Engine {
template<typename T> class Fields;
class Text;
}
namespace Core {
class Dialog;
}
namespace Model {
class TranslateData;
}
namespace Controller::Save {
class Training;
}

namespace Controller {

// The level gate of the exercise kinds, on the information dialog's object. A kind is available
// on a level when the level's data carries what the kind needs; a refused kind opens the dialog
// with the level from which the kind is available.
class ChangeLevelComponent : public Engine::Component {
public:
    Engine::Ref<Engine::Text> infoText;
    // 0: the text before the level number.
    std::vector<const Model::TranslateData*> transactions;
    // The dialog on this object, found at creation.
    Engine::Ref<Core::Dialog> dialog;

    void Awake() override;

    // True when the selected level does NOT carry what `index` needs, so the switch must be
    // refused. The selected level is the level list's selected row, or the selected record
    // when the list has no selected row.
    bool IsSwitchEnabled(Core::CountDown index);
    // The same test on `training`'s level; true as well for no record or no level data.
    static bool IsSwitchEnabled(Core::CountDown index, const Controller::Save::Training* training);
    // True when the kind may be used; otherwise opens the dialog with GetInfoText and answers false.
    bool Check(Core::CountDown index);
    bool Check(Core::CountDown index, const Controller::Save::Training* training);
    // The text before the level number followed by AvailableFrom(index); empty for the kinds
    // without such a level.
    std::string GetInfoText(Core::CountDown index) const;
    // The level from which the information text says a kind is available: 6 for walking, 11 for
    // the mouth-breath test, 16 for push-ups, 0 for the other kinds. The level data is authored
    // to agree; the gate itself tests only whether the data is there.
    static int AvailableFrom(Core::CountDown index);
    // Shows `text` in the dialog and opens it.
    void Open(std::string text);

    static void Describe(Engine::Fields<ChangeLevelComponent>& f);
};

}
