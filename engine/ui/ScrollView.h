#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/scene/RectTransform.h"

#include <optional>

namespace Engine {

class SceneObject;

// Which children of a scroll view's content can be seen. Drawing and hit-testing skip a child
// whose own rectangle lies wholly outside the view, so a list of thousands of rows costs what its
// visible rows cost.
struct ContentCulling {
    // The scroll view's rectangle on the canvas.
    Rect view;
    RectTransform::ParentSpace content;

    bool Shows(const SceneObject& child) const;
};

// Shows a part of a larger content rectangle, clipped to its own rectangle, scrolled by the wheel
// or by dragging. The offset is how far the content is moved up (and left), 0 at the top.
class ScrollView : public Component {
public:
    Ref<RectTransform> content;
    bool vertical = true;
    bool horizontal = false;

    void DrawAfterChildren(DrawContext& context) const override;
    bool ClipsChildren() const override { return true; }

    Vector2 Offset() const { return offset; }
    void SetOffset(Vector2 value);
    void ScrollBy(Vector2 delta);
    // The largest offset the content allows (0 when it fits).
    Vector2 MaxOffset() const;
    // 0 at the top (or left), 1 at the bottom (or right).
    void SetNormalizedPosition(Vector2 position);

    void Update() override;

    // For a walk over `object`'s children: when `object` is the content of a scroll view it is a
    // direct child of, the test of which of them can be seen; none otherwise.
    static std::optional<ContentCulling> CullingFor(const SceneObject& object);

    static void Describe(Fields<ScrollView>& f);

protected:
    // Called after every change of the offset (and each frame's clamp), with the content moved.
    virtual void OnOffsetChanged() { }

private:
    void Apply();
    Vector2 offset { 0, 0 };
};

}
