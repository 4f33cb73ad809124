/*
 * Keeps an on/off state, shows it through an assigned graphic or a drawn mark, and reports
 * changes. The setters and an ordinary click meet in Apply, which updates the graphic, the state,
 * the group and the listeners in that order. A click on the chosen entry of a group that must keep
 * one on skips Apply and only reports.
 */
#include "engine/ui/Toggle.h"

#include "engine/render/DrawContext.h"
#include "engine/render/Fingerprint.h"
#include "engine/render/WidgetColors.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/ToggleGroup.h"

namespace Engine {

void Toggle::Describe(Fields<Toggle>& f)
{
    // Writing the described isOn goes through the quiet setter, so it raises no event.
    f.Inherit<Selectable>()
        .Property("isOn", &Toggle::IsOn, &Toggle::SetIsOnWithoutNotify)
        .Field("graphic", &Toggle::graphic)
        .Field("group", &Toggle::group)
        .Field("look", &Toggle::look)
        .Field("onValueChanged", &Toggle::onValueChanged)
        .Operation("SetIsOn", &Toggle::SetIsOn);
}

void Toggle::Awake()
{
    if (group)
        group->Register(*this);
    // Brings the graphic in line with the state at the start, since the state may have been set
    // before the graphic was assigned.
    if (graphic)
        graphic->SetActive(isOn);
}

void Toggle::SetIsOn(bool value) { Apply(value, true); }
void Toggle::SetIsOnWithoutNotify(bool value) { Apply(value, false); }

void Toggle::Apply(bool value, bool notify)
{
    // This comes before the test for a change, so a graphic that is out of step is put right even
    // when the value stays the same.
    if (graphic)
        graphic->SetActive(value);
    if (isOn == value)
        return;
    // The state is stored before the group and the listeners are called, so both already find the
    // new value in IsOn, and a nested call with the same value ends at the test above.
    isOn = value;
    if (value && group)
        group->NotifyToggleOn(*this);
    if (notify)
        onValueChanged.Invoke(value);
}

void Toggle::OnPointerClick(Vector2)
{
    if (!IsInteractable())
        return;
    // A group that keeps one toggle on refuses to let this one go off, and reports the value it
    // kept: a press on the chosen entry counts as choosing it again.
    if (isOn && group && !group->allowSwitchOff) {
        onValueChanged.Invoke(true);
        return;
    }
    SetIsOn(!isOn);
}

void Toggle::Draw(DrawContext& context) const
{
    // A toggle with a graphic of its own shows that; one without draws a box.
    if (!context.onScreen || graphic || Object().GetComponent<Graphic>())
        return;
    static constexpr Rgba BOX { 143, 163, 192, 255 };
    const Engine::Rect& area = context.area;
    float alpha = context.widgetAlpha;
    Fingerprint state;
    state.Add(IsOn()).Add(look).Add(area).Add(alpha);
    context.Begin(*this, 0, DrawContext::Inflated(area, DrawContext::EDGE_MARGIN), state.Value());
    float side = std::min(area.width, area.height) * 0.8f;
    // The mark is centred in a square at the left end of the area. In an area of 200 by 50 its
    // side is 40, and it starts 5 in from the left and 5 from the top.
    Engine::Rect box { area.x + (std::min(area.width, area.height) - side) / 2, area.y + (area.height - side) / 2, side, side };
    float stroke = std::max(2.0f, side * 0.08f);
    if (look == ToggleLook::Radio) {
        Vector2 centre = box.Center();
        Vector2 outer { side / 2, side / 2 };
        // The band lies inside the outer radius, so a thicker stroke does not make the mark
        // larger.
        Vector2 inner { side / 2 - stroke, side / 2 - stroke };
        context.list.AddArcBand(centre, outer, inner, 0, 1, (IsOn() ? WidgetColors::ACCENT : BOX).Faded(alpha));
        if (IsOn())
            context.list.AddEllipse(centre, outer * 0.5f, WidgetColors::ACCENT.Faded(alpha));
        return;
    }
    float radius = side * 0.18f;
    if (IsOn()) {
        context.list.AddRoundedRect(box, radius, WidgetColors::ACCENT.Faded(alpha));
        context.list.AddIcon(Icon::Tick, box, WidgetColors::DARK.Faded(alpha));
    } else {
        context.list.AddRoundedOutline(box, radius, stroke, BOX.Faded(alpha));
    }
}

}
