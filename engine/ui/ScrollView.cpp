#include "engine/ui/ScrollView.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>

namespace Engine {

void ScrollView::Describe(Fields<ScrollView>& f)
{
    f.Field("content", &ScrollView::content).Field("vertical", &ScrollView::vertical).Field("horizontal", &ScrollView::horizontal);
}

Vector2 ScrollView::MaxOffset() const
{
    if (!content)
        return { 0, 0 };
    Vector2 view = Object().transform.Size();
    Vector2 inner = content->Size();
    return { std::max(0.0f, inner.x - view.x), std::max(0.0f, inner.y - view.y) };
}

void ScrollView::SetOffset(Vector2 value)
{
    Vector2 max = MaxOffset();
    offset = { horizontal ? std::clamp(value.x, 0.0f, max.x) : 0.0f, vertical ? std::clamp(value.y, 0.0f, max.y) : 0.0f };
    Apply();
    OnOffsetChanged();
}

void ScrollView::ScrollBy(Vector2 delta) { SetOffset(offset + delta); }

void ScrollView::SetNormalizedPosition(Vector2 position)
{
    Vector2 max = MaxOffset();
    SetOffset({ max.x * position.x, max.y * position.y });
}

void ScrollView::Apply()
{
    if (content)
        content->localPosition = { -offset.x, -offset.y };
}

bool ContentCulling::Shows(const SceneObject& child) const { return child.transform.WorldRectIn(content).Overlaps(view); }

std::optional<ContentCulling> ScrollView::CullingFor(const SceneObject& object)
{
    const SceneObject* parent = object.Parent();
    if (!parent || object.Children().empty())
        return std::nullopt;
    auto* scroll = parent->GetComponent<ScrollView>();
    if (!scroll || scroll->content.get() != &object.transform)
        return std::nullopt;
    return ContentCulling { parent->transform.WorldRect(), object.transform.AsParent() };
}

void ScrollView::Update()
{
    // Content that shrank keeps the offset inside its new range.
    SetOffset(offset);
}

}
