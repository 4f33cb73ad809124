/*
 * Fills the reader panel with one article and shows or hides it through its canvas group.
 * UpdateView sets only the content; SetVisibility is a separate call. IsVisible mirrors the state
 * of the group, and HideView and Update rely on it. HideView and CloseView both hide the panel but
 * tell the page switcher opposite things about the study tab.
 */
#include "app/study/StudyViewController.h"

#include "app/core/StudyData.h"
#include "app/shell/PageSwitcherController.h"
#include "app/shell/UIVisibility.h"
#include "app/study/StudyTexts.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Speech.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Input.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/SpokenText.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextHeightFitter.h"

namespace Controller {

namespace {
// The study list is page 1 of the tab bar.
constexpr int STUDY_PAGE = 1;
}

void StudyViewController::Awake() { group = GetComponent<Engine::CanvasGroup>(); }

void StudyViewController::UpdateView(const Model::StudyData& data)
{
    if (title)
        title->SetText(Model::StudyTexts::Title(data));
    if (description)
        description->SetText(Model::StudyTexts::Description(data));
    // The layout is rebuilt only after SetText, because the size depends on the new words.
    if (title)
        Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(title->Rect());
    if (description) {
        // The reader scrolls as far as the article goes.
        if (auto* fitter = description->Object().GetComponent<Engine::TextHeightFitter>())
            fitter->Fit();
        Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(description->Rect());
    }
    // Every article is read from its top, not from where the last one was left.
    if (auto* scroll = GetComponent<Engine::ScrollView>())
        scroll->SetOffset({ 0, 0 });
    // The self-voicing reads the article that opens, title first; the next utterance cuts it.
    if (title && description)
        Engine::Speech::Say(Engine::SpokenText::Of(title->Object()) + ". " + Engine::SpokenText::Of(description->Object()));
}

// Leaves the study tab as it is, unlike the two ways of hiding below. Flag and canvas group change
// together, since HideView does nothing when the flag is false.
void StudyViewController::SetVisibility(bool visible)
{
    IsVisible = visible;
    Core::UIVisibility::State(group, visible);
}

void StudyViewController::HideView()
{
    // Without this check, hiding a reader that is already closed would still make the study tab
    // pressable, even while the study page is the one showing.
    if (!IsVisible)
        return;
    Core::UIVisibility::State(group, false);
    IsVisible = false;
    PageSwitcherController::Instance().ManageButton(STUDY_PAGE, true);
}

// Has no check of IsVisible: a call on a closed reader still makes the study tab not pressable.
void StudyViewController::CloseView()
{
    Core::UIVisibility::State(group, false);
    IsVisible = false;
    PageSwitcherController::Instance().ManageButton(STUDY_PAGE, false);
}

void StudyViewController::Update()
{
    // The flag is tested first so that Escape, pressed while the reader is hidden, does not reach
    // CloseView and change the study tab.
    if (IsVisible && Engine::Input::GetKeyDown(Engine::Key::Escape))
        CloseView();
}

void StudyViewController::Describe(Engine::Fields<StudyViewController>& f)
{
    f.Field("title", &StudyViewController::title)
        .Field("description", &StudyViewController::description)
        .Field("IsVisible", &StudyViewController::IsVisible)
        .Operation("SetVisibility", &StudyViewController::SetVisibility)
        .Operation("HideView", &StudyViewController::HideView)
        .Operation("CloseView", &StudyViewController::CloseView);
}

}
