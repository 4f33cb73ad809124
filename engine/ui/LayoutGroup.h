#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"

namespace Engine {

enum class LayoutAxis { Vertical,
    Horizontal };

// Places the active children one after another along an axis, each keeping its own size along
// the axis. With controlChildCrossSize the children stretch across; with fitContent the group's
// own rectangle grows or shrinks to hold them (a scroll view's content).
class LayoutGroup : public Component {
public:
    LayoutGroup() { SetTreeMark(TreeMark::Layout); }

    float spacing = 0;
    float paddingLeft = 0;
    float paddingTop = 0;
    float paddingRight = 0;
    float paddingBottom = 0;
    bool controlChildCrossSize = true;
    bool fitContent = false;
    bool centerChildren = false;

    virtual LayoutAxis Axis() const = 0;
    // Places the children now; the frame loop also does it before each drawing.
    void Rebuild();

    static void Describe(Fields<LayoutGroup>& f);
};

class VerticalLayoutGroup : public LayoutGroup {
public:
    LayoutAxis Axis() const override { return LayoutAxis::Vertical; }
    static void Describe(Fields<VerticalLayoutGroup>& f);
};

class HorizontalLayoutGroup : public LayoutGroup {
public:
    LayoutAxis Axis() const override { return LayoutAxis::Horizontal; }
    static void Describe(Fields<HorizontalLayoutGroup>& f);
};

// Rebuilds layouts at once instead of before the next drawing.
class LayoutRebuilder {
public:
    // Rebuilds the layout groups in the subtree of `rect`, innermost first.
    static void ForceRebuildLayoutImmediate(RectTransform& rect);
    // The same for a whole tree; branches without a layout group are not walked.
    static void RebuildAll(SceneObject& root);
};

}
