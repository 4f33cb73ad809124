#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"

#include <string>

namespace Core {

// A modal panel shown over a dimming overlay. A cancelable dialog is closed by the back key
// (Escape) and enables the overlay's button while it is open; the button's action is scene data.
class Dialog : public Engine::Component {
public:
    // The full-screen overlay drawn behind the dialog.
    Engine::Ref<Engine::CanvasGroup> overlay;
    bool isCancelable = false;
    // The dialog's own panel; replaced at creation by the canvas group on this object.
    Engine::Ref<Engine::CanvasGroup> dialog;
    // True between Open and the next Close.
    bool isOpen = false;
    // The button on the overlay's object, found at creation.
    Engine::Ref<Engine::Button> overlayButton;
    // Said after the dialog's text at its next opening, then forgotten (a test's seconds).
    std::string spokenAfter;

    // Looks up the panel and the overlay button; visibility stays as the scene has it.
    void Awake() override;
    // Brings the dialog with its overlay to the front of the scene, so that it lies over every
    // page, list and dialog shown and takes the pointer; then shows the panel, then the overlay,
    // and enables the overlay button for cancelable dialogs, and says the dialog's text (its
    // labels without its buttons', then spokenAfter) when self-voicing is on. Opening an open
    // dialog applies the same state again.
    virtual void Open();
    // Hides the panel, then the overlay; does nothing while closed.
    virtual void Close();
    // Closes an open cancelable dialog in the frame the back key goes down.
    void Update() final;

    static void Describe(Engine::Fields<Dialog>& f);

private:
    void BringToFront();
};

}
