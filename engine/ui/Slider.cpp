/*
 * Turns presses and drags into a value. Both setters pass through Clamp, which uses the limits as
 * they stand at that moment, so moving a limit later leaves the stored value alone until the next
 * write.
 */
#include "engine/ui/Slider.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void Slider::Describe(Fields<Slider>& f)
{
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
    float low = std::min(minValue, maxValue), high = std::max(minValue, maxValue);
    // std::clamp needs low <= high and would let NaN through, hence the ordered limits and the NaN
    // test.
    float clamped = std::isnan(raw) ? low : std::clamp(raw, low, high);
    return wholeNumbers ? std::round(clamped) : clamped;
}

void Slider::SetValue(float newValue)
{
    float clamped = Clamp(newValue);
    // The value is stored before listeners run, so a listener that sets the same value again stops
    // here.
    if (clamped == value)
        return;
    value = clamped;
    onValueChanged.Invoke(value);
}

void Slider::SetValueWithoutNotify(float newValue) { value = Clamp(newValue); }

float Slider::NormalizedValue() const
{
    return maxValue == minValue ? 0.0f : (value - minValue) / (maxValue - minValue);
}

void Slider::SetFromPoint(Vector2 point)
{
    if (!IsInteractable())
        return;
    Engine::Rect area = Object().transform.WorldRect();
    float share = area.width > 0 ? std::clamp((point.x - area.x) / area.width, 0.0f, 1.0f) : 0.0f;
    // Reversed limits work too: from 10 to 0, a share of 0.25 gives 7.5.
    SetValue(minValue + share * (maxValue - minValue));
}

void Slider::OnPointerDown(Vector2 point) { SetFromPoint(point); }
void Slider::OnPointerDrag(Vector2 point) { SetFromPoint(point); }

}
