#include "engine/ui/LayoutSwitch.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"

namespace Engine {

namespace {

// The rotation stays with the animations that turn an object (a spinner).
void CopyPlacement(const RectTransform& from, RectTransform& to)
{
    to.anchorMin = from.anchorMin;
    to.anchorMax = from.anchorMax;
    to.offsetMin = from.offsetMin;
    to.offsetMax = from.offsetMax;
    to.pivot = from.pivot;
    to.localPosition = from.localPosition;
    to.localScale = from.localScale;
}

}

void LayoutSwitch::Describe(Fields<LayoutSwitch>& f)
{
    f.Field("wide", &LayoutSwitch::wide).Field("shownIn", &LayoutSwitch::shownIn);
}

void LayoutSwitch::Awake()
{
    CopyPlacement(Object().transform, tall);
    Scene& scene = Object().GetScene();
    scene.shapeChanged.Subscribe(this, &LayoutSwitch::Apply);
    // An object woken in a wide window (or hidden in this layout) is placed at once.
    Apply(scene.Shape());
}

void LayoutSwitch::Apply(CanvasShape shape)
{
    CopyPlacement(shape == CanvasShape::Wide ? wide : tall, Object().transform);
    if (shownIn != LayoutShown::Both)
        Object().SetActive(shownIn == (shape == CanvasShape::Wide ? LayoutShown::Wide : LayoutShown::Tall));
}

}
