#pragma once

#include "app/core/Enums.h"
#include "app/core/ICountDown.h"
#include "app/core/Singleton.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"

#include <vector>

namespace Engine {
template<typename T> class Fields;
class Image;
class SceneObject;
}
namespace Controller {
class ChangeLevelComponent;
class ConfirmationDialog;
}

namespace Controller {

// The exercise page switcher of the training screen: one page per exercise kind, one shown at a
// time, chosen with a row of tabs. A kind the selected level lacks is refused with the gate's
// information dialog; while an exercise runs, switching asks for confirmation first. It also
// gates a level tap by the kind of the page chosen last.
class CountDownSwitcherController : public Core::Singleton<CountDownSwitcherController> {
public:
    // One object per exercise page, each with one ICountDown component.
    std::vector<Engine::Ref<Engine::SceneObject>> pageObjects;
    // Asks whether to switch while an exercise runs.
    Engine::Ref<Controller::ConfirmationDialog> changeCounterConfirm;
    Engine::Ref<Controller::ChangeLevelComponent> changeLevelComponent;
    // The tabs in CountDown order; the shown kind's tab wears currentTabColor, the others tabColor.
    std::vector<Engine::Ref<Engine::Image>> tabs;
    Engine::Color tabColor;
    Engine::Color currentTabColor;
    // A lock mark per tab in CountDown order (none for the kinds every level has), shown while the
    // selected level lacks that kind; the tab stays pressable and explains why with the gate.
    std::vector<Engine::Ref<Engine::SceneObject>> tabLocks;

    // The page chosen last, confirmed or not.
    Interfaces::ICountDown* CurrentPage() const { return currentPage; }
    void SetCurrentPage(Interfaces::ICountDown* value) { currentPage = value; }
    // The pages in the order of pageObjects.
    const std::vector<Interfaces::ICountDown*>& List() const { return pages; }

    // Collects the pages, shows the one of the profile's exercise kind and starts on the simple
    // breathing page.
    void Awake() override;
    // Resets every page to the selected level and shows the page of `type`.
    void Switch(Core::CountDown type);
    // True when the current page's kind is available on `training`'s level; otherwise the
    // information dialog is already open.
    bool IsSwitchEnabled(Controller::Save::Training* training);
    // Keeps the lock marks in step with the selected level.
    void Update() override;
    // A tab press with its CountDown value.
    void Select(int index);
    // The confirmation's answer.
    void Select(bool state);

    static void Describe(Engine::Fields<CountDownSwitcherController>& f);

private:
    Interfaces::ICountDown* PageOf(Core::CountDown type) const;
    void MarkTab(Core::CountDown type);

    Interfaces::ICountDown* currentPage = nullptr;
    std::vector<Interfaces::ICountDown*> pages;
};

}
