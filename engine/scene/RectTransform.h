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
    // Sets the size around the pivot, keeping the anchors.
    void SetSize(Vector2 size);
    // Places a fixed-size rectangle with both anchors at `anchor` and its pivot at `position`.
    void Place(Vector2 anchor, Vector2 position, Vector2 size);

    // The rectangle on the canvas, with every scale above applied.
    Rect WorldRect() const;
    // The combined scale of this object and its parents.
    Vector2 WorldScale() const;
    float WorldRotation() const;

    SceneObject* Owner() const { return owner; }

    // The stored placement, as scene files write it under "rect" and dumps print it.
    static void Describe(Fields<RectTransform>& f);

private:
    friend class SceneObject;
    friend class Scene;
    Rect LocalRect() const;
    Vector2 ParentSize() const;
    SceneObject* owner = nullptr;
};

}
