/*
 * Shows and hides a panel together with its overlay, with isOpen deciding whether Close and the
 * back key act.
 */
#include "app/shell/Dialog.h"

#include "app/shell/UIVisibility.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Input.h"

namespace Core {

void Dialog::Describe(Engine::Fields<Dialog>& f)
{
    f.Field("overlay", &Dialog::overlay)
        .Field("isCancelable", &Dialog::isCancelable)
        .Field("dialog", &Dialog::dialog)
        .Operation("Open", &Dialog::Open)
        .Operation("Close", &Dialog::Close);
}

void Dialog::Awake()
{
    dialog = GetComponent<Engine::CanvasGroup>();
    overlayButton = overlay ? overlay->GetComponent<Engine::Button>() : nullptr;
}

void Dialog::Open()
{
    isOpen = true;
    UIVisibility::State(dialog.get(), true);
    UIVisibility::State(overlay.get(), true);
    // Read only on opening, so changing isCancelable while the dialog is open affects the back key
    // at once but the overlay button at the next Open.
    if (overlayButton)
        overlayButton->enabled = isCancelable;
}

void Dialog::Close()
{
    // Keeps a dialog the scene shows from the start visible until Open has been called once.
    if (!isOpen)
        return;
    isOpen = false;
    UIVisibility::State(dialog.get(), false);
    UIVisibility::State(overlay.get(), false);
}

void Dialog::Update()
{
    // Every open cancelable dialog closes on the same press; taking the key keeps the page behind.
    if (isOpen && isCancelable && Engine::Input::GetKeyDown(Engine::Key::Escape)) {
        Engine::Input::TakeKeyDown(Engine::Key::Escape);
        Close();
    }
}

}
