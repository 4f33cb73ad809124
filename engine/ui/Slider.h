#pragma once

#include "engine/ui/Selectable.h"

namespace Engine {

// A value in minValue..maxValue chosen by pressing or dragging along the slider's width.
// onValueChanged fires only when the value really changes.
class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Event<float> onValueChanged;

    float Value() const { return value; }
    void SetValue(float newValue);
    void SetValueWithoutNotify(float newValue);
    // The value as a share of the range, 0..1.
    void Draw(DrawContext& context) const override;
    float NormalizedValue() const;

    void OnPointerDown(Vector2 point) override;
    void OnPointerDrag(Vector2 point) override;
    bool KeepsDrag() const override { return true; }

    static void Describe(Fields<Slider>& f);

private:
    float Clamp(float raw) const;
    void SetFromPoint(Vector2 point);
    float value = 0;
};

}
