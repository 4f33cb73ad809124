/*
 * Shows one exercise page at a time and routes tab presses through the level gate and, if needed,
 * a confirmation. Awake fills the page list that the other methods walk. Select(int) records the
 * wanted page in currentPage, then either opens the confirmation or goes straight on to
 * Select(bool), which calls Switch for that recorded page. The level list asks IsSwitchEnabled
 * about the same currentPage, so a choice still awaiting its answer already counts there.
 */
#include "app/progression/CountDownSwitcherController.h"

#include "engine/services/Speech.h"
#include "engine/ui/SpokenText.h"
#include "app/progression/ChangeLevelComponent.h"
#include "app/shell/ConfirmationDialog.h"
#include "app/store/SaveTrainingController.h"
#include "app/store/SaveUserController.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"

namespace Controller {

void CountDownSwitcherController::Describe(Engine::Fields<CountDownSwitcherController>& f)
{
    f.Field("pageObjects", &CountDownSwitcherController::pageObjects)
        .Field("changeCounterConfirm", &CountDownSwitcherController::changeCounterConfirm)
        .Field("changeLevelComponent", &CountDownSwitcherController::changeLevelComponent)
        .Field("tabs", &CountDownSwitcherController::tabs)
        .Field("tabColor", &CountDownSwitcherController::tabColor)
        .Field("currentTabColor", &CountDownSwitcherController::currentTabColor)
        .Field("tabLocks", &CountDownSwitcherController::tabLocks)
        .Operation("Select", static_cast<void (CountDownSwitcherController::*)(int)>(&CountDownSwitcherController::Select));
}

void CountDownSwitcherController::Awake()
{
    // The stored kind decides only which page is visible and which tab is marked; currentPage is
    // set separately below.
    Core::CountDown stored = Controller::Save::SaveUserController::Model->countDown;
    for (Engine::SceneObject* object : Engine::Live(pageObjects)) {
        auto* page = object ? object->GetComponent<Interfaces::ICountDown>() : nullptr;
        if (!page) {
            Engine::Log::Error("Controller::CountDownSwitcherController: '" + (object ? object->Path() : std::string("none"))
                + "' has no exercise page");
            continue;
        }
        // Only objects that have a page component reach the list, which is why the later loops use
        // its entries without a null check.
        page->Visibility(page->Type() == stored);
        pages.push_back(page);
    }
    // Searches the list just filled, so it has to follow the loop; it gives null when no page is
    // of this kind.
    currentPage = PageOf(Core::CountDown::Breath);
    MarkTab(stored);
    // Select is overloaded, so the cast picks the bool version that takes the dialog's answer.
    if (changeCounterConfirm)
        changeCounterConfirm->response.Subscribe(this, static_cast<void (CountDownSwitcherController::*)(bool)>(&CountDownSwitcherController::Select));
}

void CountDownSwitcherController::Update()
{
    if (tabLocks.empty())
        return;
    // The selected record is the level the pages run; the gate reads the same data.
    const Controller::Save::Training* selected = Controller::Save::SaveTrainingController::GetSelectedTraining();
    // The position in tabLocks is read as the CountDown value. The gate's true means refused, so
    // it can be passed on directly as the lock's visibility.
    for (std::size_t i = 0; i < tabLocks.size(); ++i) {
        if (auto* lock = tabLocks[i].get())
            lock->SetActive(ChangeLevelComponent::IsSwitchEnabled(static_cast<Core::CountDown>(i), selected));
    }
}

void CountDownSwitcherController::Switch(Core::CountDown type)
{
    for (Interfaces::ICountDown* page : pages) {
        page->Reset();
        page->Visibility(page->Type() == type);
    }
    MarkTab(type);
}

bool CountDownSwitcherController::IsSwitchEnabled(Controller::Save::Training* training)
{
    // Without a current page there is no kind to check the level for.
    if (!currentPage || !changeLevelComponent)
        return true;
    // The sense turns around here: Check answers true for allowed, while the gate's own method of
    // this name answers true for refused.
    return changeLevelComponent->Check(currentPage->Type(), training);
}

void CountDownSwitcherController::Select(int index)
{
    auto type = static_cast<Core::CountDown>(index);
    if (changeLevelComponent && !changeLevelComponent->Check(type))
        return;
    Interfaces::ICountDown* page = PageOf(type);
    if (!page) {
        // Keeping the current page keeps the next gate check on a page that exists.
        Engine::Log::Error("Controller::CountDownSwitcherController::Select(): no exercise page of kind " + std::to_string(index)
            + "; the tab is ignored");
        return;
    }
    // Stored before the answer is known because Select(bool) receives only yes or no and takes the
    // page from here. After a refusal it stays on the newly chosen page while the old one remains
    // visible.
    currentPage = page;
    // The query pauses a running breathing page or mouth-breath test and ends a control pause.
    for (Interfaces::ICountDown* each : pages) {
        // The query changes the page it is put to, and the loop stops at the first running one, so
        // pages after it are not asked. Without a confirmation dialog a running page simply keeps
        // its place.
        if (each->IsRunning()) {
            if (changeCounterConfirm)
                changeCounterConfirm->Open();
            return;
        }
    }
    // The literal true selects the bool overload; passing 1 would be read as a tab press.
    Select(true);
}

void CountDownSwitcherController::Select(bool state)
{
    if (changeCounterConfirm)
        changeCounterConfirm->Close();
    if (!state || !currentPage)
        return;
    Switch(currentPage->Type());
    // The self-voicing names the exercise page that opens by its tab's label.
    auto index = static_cast<std::size_t>(currentPage->Type());
    // The page is already switched by now, so a missing tab costs only the spoken name.
    if (index < tabs.size() && tabs[index])
        Engine::Speech::Say(Engine::SpokenText::FirstLabel(tabs[index]->Object()));
}

Interfaces::ICountDown* CountDownSwitcherController::PageOf(Core::CountDown type) const
{
    for (Interfaces::ICountDown* page : pages) {
        if (page->Type() == type)
            return page;
    }
    return nullptr;
}

void CountDownSwitcherController::MarkTab(Core::CountDown type)
{
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (auto* tab = tabs[i].get())
            tab->color = int(i) == int(type) ? currentTabColor : tabColor;
    }
}

}
