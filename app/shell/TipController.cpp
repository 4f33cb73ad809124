/*
 * Steps a first-time user through a row of panels, with index as the position its methods share.
 * Awake either removes the object, when the profile already has isTip set, or shows the first
 * panel and leaves a request to speak that Update serves. Each Click then moves index forward, and
 * running past the end opens the dialog, reports completion to SaveUserController and removes the
 * object.
 */
#include "app/shell/TipController.h"

#include "app/shell/Dialog.h"
#include "app/shell/UIVisibility.h"
#include "app/store/SaveUserController.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Speech.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/SpokenText.h"

#include <utility>

namespace Controller {

using Controller::Save::SaveUserController;

void TipController::Awake()
{
    if (SaveUserController::Model->isTip) {
        RemoveSelf();
        return;
    }
    for (std::size_t i = 0; i < tips.size(); ++i)
        Core::UIVisibility::State(tips[i].get(), i == 0);
    speakPending = true;
}

void TipController::Update()
{
    // The exchange clears the request as it reads it, so the tip is said once and not in every
    // frame.
    if (std::exchange(speakPending, false))
        Say();
}

void TipController::Say() const
{
    if (index >= 0 && index < int(tips.size()) && tips[std::size_t(index)])
        Engine::Speech::Say(Engine::SpokenText::Of(tips[std::size_t(index)]->Object(), Engine::SpokenText::Widgets::Skip));
}

void TipController::Click()
{
    // After the last tip index equals tips.size(), so a further press stops here and cannot
    // complete the tips twice.
    if (index < 0 || index >= int(tips.size()))
        return;
    Core::UIVisibility::State(tips[std::size_t(index)].get(), false);
    ++index;
    if (index < int(tips.size())) {
        Core::UIVisibility::State(tips[std::size_t(index)].get(), true);
        Say();
        return;
    }
    if (welcomeDialog)
        welcomeDialog->Open();
    SaveUserController::CompleteTtp();
    RemoveSelf();
}

void TipController::RemoveSelf()
{
    // Deactivated at once so that nothing of it shows or takes a press in this frame; the
    // object itself goes at the end of the frame.
    Object().SetActive(false);
    Object().GetScene().Destroy(Object());
}

void TipController::Describe(Engine::Fields<TipController>& f)
{
    f.Field("tips", &TipController::tips).Field("welcomeDialog", &TipController::welcomeDialog).Field("index", &TipController::index).Operation("Click", &TipController::Click);
}

}
