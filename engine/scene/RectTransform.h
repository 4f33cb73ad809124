#pragma once

#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Math.h"

namespace Engine {

class SceneObject;

// Placement of an object inside its parent's rectangle. Anchors are fractions of the parent's
// size (0,0 is the top-left corner); offsets are pixels from the anchored corners. Scale and the
// extra local position apply around the pivot and carry over to the children.
class RectTransform {
public:
    Vector2 anchorMin { 0, 0 };
    Vector2 anchorMax { 1, 1 };
    Vector2 offsetMin { 0, 0 };
    Vector2 offsetMax { 0, 0 };
    Vector2 pivot { 0.5f, 0.5f };
    Vector2 localPosition { 0, 0 };
    Vector2 localScale { 1, 1 };
    float localRotation = 0; // degrees, clockwise; drawing only

    // The unscaled size of this rectangle in its parent's space.
    Vector2 Size() const;
    // The same for a parent whose unscaled size is `parentSize` (known already to a walk over
    // many siblings).
    Vector2 SizeIn(Vector2 parentSize) const;
    // Sets the size around the pivot, keeping the anchors.
    void SetSize(Vector2 size);
    // How much larger the rectangle is than the span between its anchors (offsetMax - offsetMin):
    // its size for anchors at one point, what it adds to the parent's share for stretched ones.
    Vector2 SizeDelta() const { return offsetMax - offsetMin; }
    // Sets the size delta around the pivot, keeping the anchors.
    void SetSizeDelta(Vector2 sizeDelta);
    // Places a fixed-size rectangle with both anchors at `anchor` and its pivot at `position`.
    void Place(Vector2 anchor, Vector2 position, Vector2 size);

    // What children need of their parent to find their own rectangles on the canvas.
    struct ParentSpace {
        Rect world;
        Vector2 worldScale { 1, 1 };
        Vector2 size;
    };
    // This rectangle as the parent of its children.
    ParentSpace AsParent() const;

    // The rectangle on the canvas, with every scale above applied.
    Rect WorldRect() const;
    // The same inside a parent whose space is known, without walking up the tree again: a walk
    // over thousands of rows works out their parent once.
    Rect WorldRectIn(const ParentSpace& parent) const;
    // The combined scale of this object and its parents.
    Vector2 WorldScale() const;
    float WorldRotation() const;

    SceneObject* Owner() const { return owner; }

    // The stored placement, as scene files write it under "rect" and dumps print it.
    static void Describe(Fields<RectTransform>& f);

private:
    friend class SceneObject;
    friend class Scene;
    Rect LocalRectIn(Vector2 parentSize) const;
    Vector2 ParentSize() const;
    ParentSpace OwnersParentSpace() const;
    SceneObject* owner = nullptr;
};

}
