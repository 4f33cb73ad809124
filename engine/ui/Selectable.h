#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"

namespace Engine {

// Base of the widgets that take presses: buttons, toggles, sliders, input fields.
class Selectable : public Component {
public:
    bool interactable = true;
    // The keyboard focus reaches the widget while it cannot be pressed, so that its state is
    // heard (a locked level); Enter then does nothing.
    bool focusWhenDisabled = false;

    // Enabled, interactable, active, and every canvas group above allows interaction.
    bool IsInteractable() const;

    // A held widget darkens; the keyboard's widget wears a ring just outside its edge.
    void DrawOver(DrawContext& context) const override;

    static void Describe(Fields<Selectable>& f);

    // Pointer hooks, called by the event system with canvas positions.
    virtual void OnPointerDown(Vector2) { }
    virtual void OnPointerDrag(Vector2) { }
    virtual void OnPointerClick(Vector2) { }
    // A widget that keeps a drag for itself (a slider) does not let a scroll view above it scroll.
    virtual bool KeepsDrag() const { return false; }
};

}
