/*
 * Places the children of layout groups by writing their anchors and offsets, then resizes a group
 * to its content where asked. The walk handles children before their parent, so a group that fits
 * its content already has its new size when the group around it measures it.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>

namespace Engine {

void LayoutGroup::Rebuild()
{
    SceneObject& self = Object();
    bool vertical = Axis() == LayoutAxis::Vertical;
    Vector2 size = self.transform.Size();
    float cursor = vertical ? paddingTop : paddingLeft;
    float crossStart = vertical ? paddingLeft : paddingTop;
    // What is left across the axis once the padding on both sides is taken off.
    float crossSize = vertical ? size.x - paddingLeft - paddingRight : size.y - paddingTop - paddingBottom;
    std::vector<SceneObject*> placed;
    float total = 0;
    for (auto& child : self.Children()) {
        if (child->ActiveSelf() && !child->IsTemplate())
            placed.push_back(child.get());
    }
    // The children's sizes are taken in this group's size, worked out once above.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        Vector2 childSize = placed[i]->transform.SizeIn(size);
        // Spacing counts only between children: three of 20 with spacing 5 total 70.
        total += (vertical ? childSize.y : childSize.x) + (i > 0 ? spacing : 0);
    }
    // Centring uses the group's full size, with the leading padding as the least start. In a size
    // of 200, children totalling 70 start at 65; children too long to centre start at the padding.
    if (centerChildren)
        cursor = std::max(cursor, ((vertical ? size.y : size.x) - total) / 2);
    for (auto* child : placed) {
        RectTransform& rect = child->transform;
        Vector2 childSize = rect.SizeIn(size);
        float along = vertical ? childSize.y : childSize.x;
        float across = controlChildCrossSize ? crossSize : (vertical ? childSize.x : childSize.y);
        // A child that keeps its own cross size is centred between the paddings: 40 wide in a
        // space of 100, it starts 30 past the padding.
        float crossOffset = controlChildCrossSize ? crossStart : crossStart + (crossSize - across) / 2;
        // With both anchors on the same corner, the offsets below are plain edges measured from
        // the group's top-left.
        rect.anchorMin = rect.anchorMax = { 0, 0 };
        if (vertical) {
            rect.offsetMin = { crossOffset, cursor };
            rect.offsetMax = { crossOffset + across, cursor + along };
        } else {
            rect.offsetMin = { cursor, crossOffset };
            rect.offsetMax = { cursor + along, crossOffset + across };
        }
        cursor += along + spacing;
    }
    if (fitContent) {
        // Content grows from its top-left corner, as a scroll view expects.
        float end = (placed.empty() ? cursor : cursor - spacing) + (vertical ? paddingBottom : paddingRight);
        RectTransform& own = self.transform;
        if (vertical) {
            // Joined anchors make the size along this axis depend on the offsets alone; the other
            // axis is left as it was.
            own.anchorMax.y = own.anchorMin.y;
            own.offsetMax.y = own.offsetMin.y + end;
        } else {
            own.anchorMax.x = own.anchorMin.x;
            own.offsetMax.x = own.offsetMin.x + end;
        }
    }
}

namespace {

void RebuildTree(SceneObject& object)
{
    if (!object.ActiveSelf() || object.IsTemplate() || object.MarkedInSubtree(TreeMark::Layout) == 0)
        return;
    for (auto& child : object.Children())
        RebuildTree(*child);
    std::vector<LayoutGroup*> groups;
    for (auto& component : object.Components()) {
        if (component->HasTreeMark(TreeMark::Layout))
            groups.push_back(dynamic_cast<LayoutGroup*>(component.get()));
    }
    for (auto* group : groups) {
        // The cast gives null for a marked component that is not a LayoutGroup, which is passed
        // over like a disabled group.
        if (group && group->enabled)
            group->Rebuild();
    }
}

}

void HorizontalLayoutGroup::Describe(Fields<HorizontalLayoutGroup>& f)
{
    f.Inherit<LayoutGroup>();
}

void VerticalLayoutGroup::Describe(Fields<VerticalLayoutGroup>& f)
{
    f.Inherit<LayoutGroup>();
}

void LayoutGroup::Describe(Fields<LayoutGroup>& f)
{
    f.Field("spacing", &LayoutGroup::spacing)
        .Field("paddingLeft", &LayoutGroup::paddingLeft)
        .Field("paddingTop", &LayoutGroup::paddingTop)
        .Field("paddingRight", &LayoutGroup::paddingRight)
        .Field("paddingBottom", &LayoutGroup::paddingBottom)
        .Field("controlChildCrossSize", &LayoutGroup::controlChildCrossSize)
        .Field("fitContent", &LayoutGroup::fitContent)
        .Field("centerChildren", &LayoutGroup::centerChildren);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rect)
{
    if (rect.Owner())
        RebuildTree(*rect.Owner());
}

void LayoutRebuilder::RebuildAll(SceneObject& root) { RebuildTree(root); }

}
