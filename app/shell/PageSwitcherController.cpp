/*
 * Switches between tab pages and keeps the tabs in step with the page shown. SwitchPage does the
 * work: it checks the index, speaks the tab's label, resets all pages and tabs, then applies the
 * new page and has TintTabs colour the tabs. TintTabs reads `currentPage`, so it must run after
 * that is set. ManageButton changes a single tab and leaves the page alone.
 */
#include "app/shell/PageSwitcherController.h"

#include "engine/services/Speech.h"
#include "engine/ui/SpokenText.h"
#include "app/shell/UIVisibility.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

#include <string>

namespace Controller {

void PageSwitcherController::Page::Describe(Engine::Fields<Page>& f) { f.Field("element", &Page::element).Field("button", &Page::button); }

// `currentPage` starts at 0, so this first switch says nothing. With no pages at all it only logs
// a warning.
void PageSwitcherController::Awake() { SwitchPage(0); }

void PageSwitcherController::SwitchPage(int index)
{
    if (!Names(index)) {
        Engine::Log::Warning("PageSwitcherController::SwitchPage(): no page " + std::to_string(index) + " among " + std::to_string(pages.size()));
        return;
    }
    // A tab that opens another page says the page's name (its tab's label).
    if (index != currentPage && pages[std::size_t(index)].button)
        Engine::Speech::Say(Engine::SpokenText::FirstLabel(pages[std::size_t(index)].button->Object()));
    // Everything is reset first, so the result does not depend on which page was shown before.
    // This also enables tabs that ManageButton had disabled.
    for (auto& page : pages) {
        Core::UIVisibility::State(page.element.get(), false);
        if (page.button)
            page.button->interactable = true;
    }
    currentPage = index;
    Core::UIVisibility::State(pages[std::size_t(index)].element.get(), true);
    if (auto* button = pages[std::size_t(index)].button.get())
        button->interactable = false;
    TintTabs();
}

void PageSwitcherController::TintTabs()
{
    // One colour with alpha above 0 is enough for both to be written, so a scene that sets one
    // should set the other too.
    if (tabColor.a <= 0 && currentTabColor.a <= 0)
        return;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto* button = pages[i].button.get();
        if (!button)
            continue;
        // Only graphics on the button's direct children are coloured; those on the button's own
        // object or deeper down keep their colours.
        for (auto& child : button->Object().Children()) {
            for (auto* graphic : child->GetComponents<Engine::Graphic>())
                graphic->color = int(i) == currentPage ? currentTabColor : tabColor;
        }
    }
}

// The setting lasts until the next valid SwitchPage, which sets every tab again.
void PageSwitcherController::ManageButton(int index, bool isEnabled)
{
    if (!Names(index))
        return;
    if (auto* button = pages[std::size_t(index)].button.get())
        button->interactable = isEnabled;
}

void PageSwitcherController::Describe(Engine::Fields<PageSwitcherController>& f)
{
    f.Field("pages", &PageSwitcherController::pages)
        .Field("tabColor", &PageSwitcherController::tabColor)
        .Field("currentTabColor", &PageSwitcherController::currentTabColor)
        .Operation("SwitchPage", &PageSwitcherController::SwitchPage)
        .Operation("ManageButton", &PageSwitcherController::ManageButton);
}

}
