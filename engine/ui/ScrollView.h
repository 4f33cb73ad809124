#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"

namespace Engine {

// Shows a part of a larger content rectangle, clipped to its own rectangle, scrolled by the wheel
// or by dragging. The offset is how far the content is moved up (and left), 0 at the top.
class ScrollView : public Component {
public:
    Ref<RectTransform> content;
    bool vertical = true;
    bool horizontal = false;

    Vector2 Offset() const { return offset; }
    void SetOffset(Vector2 value);
    void ScrollBy(Vector2 delta);
    // The largest offset the content allows (0 when it fits).
    Vector2 MaxOffset() const;
    // 0 at the top (or left), 1 at the bottom (or right).
    void SetNormalizedPosition(Vector2 position);

    void Update() override;

    static void Describe(Fields<ScrollView>& f);

private:
    void Apply();
    Vector2 offset { 0, 0 };
};

}
