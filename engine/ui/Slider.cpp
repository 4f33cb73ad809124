/*
 * Turns a horizontal pointer position into a value and draws that value as a track, a filled part
 * and a knob. A press and a drag both go through SetFromPoint, which hands SetValue a point in the
 * range; SetValue limits it and raises the event if the value changed. Draw goes the other way,
 * from the value back to a share of the width.
 */
#include "engine/ui/Slider.h"

#include "engine/render/DrawContext.h"
#include "engine/render/Fingerprint.h"
#include "engine/render/WidgetColors.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void Slider::Describe(Fields<Slider>& f)
{
    // Writing the described value raises no event, and it is limited by the range that stands at
    // that moment.
    f.Inherit<Selectable>()
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Property("value", &Slider::Value, &Slider::SetValueWithoutNotify)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Operation("SetValue", &Slider::SetValue);
}

float Slider::Clamp(float raw) const
{
    // minValue may be the larger one, for a slider that runs backwards, while std::clamp needs its
    // bounds in order.
    float low = std::min(minValue, maxValue), high = std::max(minValue, maxValue);
    // NaN would pass through std::clamp and never equal the stored value, so it becomes the low
    // end.
    float clamped = std::isnan(raw) ? low : std::clamp(raw, low, high);
    return wholeNumbers ? std::round(clamped) : clamped;
}

void Slider::SetValue(float newValue)
{
    float clamped = Clamp(newValue);
    // The comparison comes after rounding: with whole numbers, a drag from 3.1 to 3.4 stays at 3
    // and raises nothing.
    if (clamped == value)
        return;
    value = clamped;
    onValueChanged.Invoke(value);
}

void Slider::SetValueWithoutNotify(float newValue) { value = Clamp(newValue); }

float Slider::NormalizedValue() const
{
    // Equal ends would divide by zero. A backwards range works too: from 10 to 0, the value 7.5
    // gives -2.5 / -10 = 0.25.
    return maxValue == minValue ? 0.0f : (value - minValue) / (maxValue - minValue);
}

void Slider::SetFromPoint(Vector2 point)
{
    if (!IsInteractable())
        return;
    Engine::Rect area = Object().transform.WorldRect();
    // A drag past either end holds that end, and a rectangle without width counts as its left end.
    float share = area.width > 0 ? std::clamp((point.x - area.x) / area.width, 0.0f, 1.0f) : 0.0f;
    SetValue(minValue + share * (maxValue - minValue));
}

void Slider::OnPointerDown(Vector2 point) { SetFromPoint(point); }
void Slider::OnPointerDrag(Vector2 point) { SetFromPoint(point); }

void Slider::Draw(DrawContext& context) const
{
    if (!context.onScreen)
        return;
    static constexpr Rgba TRACK { 255, 255, 255, 46 };
    static constexpr Rgba KNOB { 232, 238, 248, 255 };
    const Engine::Rect& area = context.area;
    float alpha = context.widgetAlpha;
    // The bounds are public and can change after the value was set, so the share is limited again
    // before it places the knob.
    float share = std::clamp(NormalizedValue(), 0.0f, 1.0f);
    float trackHeight = std::max(2.0f, area.height * 0.2f);
    // The knob reaches past the ends of the track by its radius.
    float knob = std::max(trackHeight, area.height * 0.42f);
    Fingerprint state;
    state.Add(share).Add(area).Add(alpha);
    context.Begin(*this, 0, DrawContext::Inflated(area, knob + DrawContext::EDGE_MARGIN), state.Value());
    float middle = area.y + area.height / 2;
    Engine::Rect track { area.x, middle - trackHeight / 2, area.width, trackHeight };
    context.list.AddRoundedRect(track, trackHeight / 2, TRACK.Faded(alpha));
    context.list.AddRoundedRect({ track.x, track.y, track.width * share, track.height }, trackHeight / 2, WidgetColors::ACCENT.Faded(alpha));
    context.list.AddEllipse({ area.x + area.width * share, middle }, { knob, knob }, KNOB.Faded(alpha));
}

}
