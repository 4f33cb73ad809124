/*
 * Turns anchors, offsets and pivot into rectangles, first in the parent's unscaled space and then
 * on the canvas. Nothing is cached: a world query climbs through the parents' AsParent up to the
 * top objects, which use the canvas size, and then works back down. Setters change only anchors
 * and offsets, so the next query sees the result.
 */
#include "engine/scene/RectTransform.h"

#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace Engine {

void RectTransform::Describe(Fields<RectTransform>& f)
{
    f.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("offsetMin", &RectTransform::offsetMin)
        .Field("offsetMax", &RectTransform::offsetMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("position", &RectTransform::localPosition)
        .Field("scale", &RectTransform::localScale)
        .Field("rotation", &RectTransform::localRotation);
}

Vector2 RectTransform::ParentSize() const
{
    // The grandparent test tells whether the parent is itself a placed object; a parent with none
    // above it is the root, whose own rectangle is not used.
    if (owner && owner->Parent() && owner->Parent()->Parent())
        return owner->Parent()->transform.Size();
    if (owner)
        return owner->GetScene().canvasSize;
    return { 0, 0 };
}

Rect RectTransform::LocalRectIn(Vector2 parentSize) const
{
    // With anchors 0 and 1, offsets 10 and -10 and a parent 200 wide, the edges are 10 and 190, so
    // the width is 180.
    Vector2 min = anchorMin * parentSize + offsetMin;
    Vector2 max = anchorMax * parentSize + offsetMax;
    return { min.x, min.y, max.x - min.x, max.y - min.y };
}

Vector2 RectTransform::Size() const { return SizeIn(ParentSize()); }

Vector2 RectTransform::SizeIn(Vector2 parentSize) const
{
    Rect local = LocalRectIn(parentSize);
    return { local.width, local.height };
}

void RectTransform::SetSize(Vector2 size)
{
    Vector2 current = Size();
    Vector2 delta = size - current;
    // The growth is split by the pivot so that the pivot point stays put: from 100 to 140 wide
    // with pivot 0.25, the left edge moves by -10 and the right by 30.
    offsetMin = offsetMin - delta * pivot;
    offsetMax = offsetMax + delta * Vector2 { 1 - pivot.x, 1 - pivot.y };
}

void RectTransform::SetSizeDelta(Vector2 sizeDelta)
{
    Vector2 delta = sizeDelta - SizeDelta();
    offsetMin = offsetMin - delta * pivot;
    offsetMax = offsetMax + delta * Vector2 { 1 - pivot.x, 1 - pivot.y };
}

void RectTransform::Place(Vector2 anchor, Vector2 position, Vector2 size)
{
    anchorMin = anchorMax = anchor;
    // Uses the current pivot, so set that first; localPosition is kept and still shifts the
    // result.
    offsetMin = position - size * pivot;
    offsetMax = offsetMin + size;
}

Vector2 RectTransform::WorldScale() const
{
    Vector2 scale = localScale;
    // Stops before the root, whose scale is ignored.
    for (auto* node = owner ? owner->Parent() : nullptr; node && node->Parent(); node = node->Parent())
        scale = scale * node->transform.localScale;
    return scale;
}

float RectTransform::WorldRotation() const
{
    float rotation = localRotation;
    for (auto* node = owner ? owner->Parent() : nullptr; node && node->Parent(); node = node->Parent())
        rotation += node->transform.localRotation;
    return rotation;
}

RectTransform::ParentSpace RectTransform::AsParent() const { return { WorldRect(), WorldScale(), Size() }; }

RectTransform::ParentSpace RectTransform::OwnersParentSpace() const
{
    // The top objects sit in the canvas itself, unscaled.
    if (owner && owner->Parent() && owner->Parent()->Parent())
        return owner->Parent()->transform.AsParent();
    return { {}, { 1, 1 }, ParentSize() };
}

Rect RectTransform::WorldRect() const { return WorldRectIn(OwnersParentSpace()); }

Rect RectTransform::WorldRectIn(const ParentSpace& parent) const
{
    Rect local = LocalRectIn(parent.size);
    Vector2 pivotPoint = Vector2 { local.x, local.y } + Vector2 { local.width, local.height } * pivot + localPosition;
    // The parent's space maps to the canvas through the parent's own world rectangle and scale.
    Vector2 scale = parent.worldScale * localScale;
    // The object's own scale must not move its pivot, only the size around it. With the parent at
    // 100 and scale 2, a pivot at 35 lands on 170.
    Vector2 worldPivot = parent.world.Min() + pivotPoint * parent.worldScale;
    Vector2 size = Vector2 { local.width, local.height } * scale;
    Vector2 min = worldPivot - size * pivot;
    return { min.x, min.y, size.x, size.y };
}

}
