#pragma once

#include "app/core/Singleton.h"
#include "engine/scene/Ref.h"

#include <vector>

namespace Engine {
class CanvasGroup;
template<typename T>
class Fields;
}

namespace Controller {

// The tab page switcher: one page is shown at a time, and its tab button is the only one that
// cannot be pressed.
class PageSwitcherController : public Core::Singleton<PageSwitcherController> {
public:
    // One page: its content and its tab button.
    struct Page {
        Engine::Ref<Engine::CanvasGroup> element;
        Engine::Ref<Engine::CanvasGroup> button;

        static void Describe(Engine::Fields<Page>& f);
    };

    // The index is the page number.
    std::vector<Page> pages;
    // The page shown now.
    int currentPage = 0;
    // The icons and labels below the tab buttons: the current tab's wear currentTabColor, the
    // others tabColor (fully transparent colours leave them as the scene has them).
    Engine::Color tabColor { 0, 0, 0, 0 };
    Engine::Color currentTabColor { 0, 0, 0, 0 };

    // Shows page 0. The back key is not the switcher's: it closes dialogs and the study reader only.
    void Awake() override;
    // Hides every page and enables every tab, then shows page `index` and disables its tab.
    // An index outside the pages is logged and ignored.
    void SwitchPage(int index);
    // Sets whether the tab button of page `index` can be pressed; other indices are ignored.
    void ManageButton(int index, bool isEnabled);

    static void Describe(Engine::Fields<PageSwitcherController>& f);

private:
    bool Names(int index) const { return index >= 0 && index < int(pages.size()); }
    void TintTabs();
};

}
