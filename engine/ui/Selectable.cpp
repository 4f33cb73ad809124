/*
 * Decides whether a widget may be used and paints its pressed and focused looks. Both looks are
 * worked out at draw time from the event system and the keyboard focus, so no copy of that state
 * is kept here that could go stale.
 */
#include "engine/ui/Selectable.h"

#include "engine/render/DrawContext.h"
#include "engine/render/Fingerprint.h"
#include "engine/render/WidgetColors.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/KeyboardFocus.h"
#include <algorithm>

#include "engine/scene/Fields.h"
#include "engine/ui/CanvasGroup.h"

namespace Engine {

void Selectable::Describe(Fields<Selectable>& f)
{
    f.Field("interactable", &Selectable::interactable).Field("focusWhenDisabled", &Selectable::focusWhenDisabled);
}

bool Selectable::IsInteractable() const
{
    return interactable && IsActiveAndEnabled() && CanvasGroup::AllowsInteraction(Object());
}

void Selectable::DrawOver(DrawContext& context) const
{
    // The object's first widget shows its state, over everything the object draws.
    if (!context.onScreen || Object().GetComponent<Selectable>() != this)
        return;
    // The focus ring's distance from the widget's edge and its width, in canvas pixels.
    static constexpr float FOCUS_GAP = 6;
    static constexpr float FOCUS_WIDTH = 5;
    // A widget disabled while held loses its dark look even if the event system still names it.
    // The ring asks for focus alone, so a widget focused while disabled still shows it.
    bool pressed = EventSystem::Pressed() == this && IsInteractable();
    bool focusRing = KeyboardFocus::Current() == this;
    if (!pressed && !focusRing)
        return;
    const Engine::Rect& area = context.area;
    float unitScale = context.unitScale, alpha = context.alpha;
    // How far the ring's outer edge lies from the widget. The width repeats the formula of the
    // outline below, and the two must agree or the ring could outgrow the area given to Begin. At
    // a unit scale of 0.25 this is 1.5 + 2 = 3.5.
    float reach = FOCUS_GAP * unitScale + std::max(2.0f, FOCUS_WIDTH * unitScale);
    Fingerprint state;
    state.Add(area).Add(alpha).Add(unitScale).Add(pressed).Add(focusRing);
    // The last part number keeps this overlay apart from the parts a widget draws itself, which
    // start at 0.
    context.Begin(*this, DrawList::MAX_PARTS - 1, DrawContext::Inflated(area, reach + DrawContext::EDGE_MARGIN), state.Value());
    if (pressed)
        context.list.AddRoundedRect(area, 12 * unitScale, WidgetColors::DARK.Faded(alpha * 0.3f));
    if (focusRing) {
        float gap = FOCUS_GAP * unitScale;
        Engine::Rect ring { area.x - gap, area.y - gap, area.width + 2 * gap, area.height + 2 * gap };
        context.list.AddRoundedOutline(ring, 16 * unitScale, std::max(2.0f, FOCUS_WIDTH * unitScale), WidgetColors::LIGHT.Faded(alpha));
    }
}

}
