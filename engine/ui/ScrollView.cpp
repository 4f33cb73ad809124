/*
 * Keeps a scroll offset and places the content at its negative. Every change goes through
 * SetOffset, which clamps to MaxOffset, moves the content and then calls the hook; Update sends
 * the current offset down the same path. CullingFor serves walks over the content's children, and
 * DrawAfterChildren paints a bar showing the vertical position.
 */
#include "engine/ui/ScrollView.h"

#include "engine/render/DrawContext.h"
#include "engine/render/Fingerprint.h"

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
    // Content smaller than the view gives 0 rather than a negative number, which also keeps the
    // bounds of std::clamp in SetOffset in order.
    return { std::max(0.0f, inner.x - view.x), std::max(0.0f, inner.y - view.y) };
}

void ScrollView::SetOffset(Vector2 value)
{
    Vector2 max = MaxOffset();
    // An axis that is switched off is held at 0, whatever is asked for.
    offset = { horizontal ? std::clamp(value.x, 0.0f, max.x) : 0.0f, vertical ? std::clamp(value.y, 0.0f, max.y) : 0.0f };
    Apply();
    OnOffsetChanged();
}

void ScrollView::ScrollBy(Vector2 delta) { SetOffset(offset + delta); }

void ScrollView::SetNormalizedPosition(Vector2 position)
{
    Vector2 max = MaxOffset();
    // Content 1000 tall in a view of 400 has a range of 600, so 0.5 gives 300. Positions outside
    // 0..1 are caught by the clamp in SetOffset.
    SetOffset({ max.x * position.x, max.y * position.y });
}

void ScrollView::Apply()
{
    // Both axes are overwritten, so a localPosition set on the content elsewhere does not last.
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
    // Only the content itself qualifies; another child of the scroll view, beside the content,
    // gets no culling.
    if (!scroll || scroll->content.get() != &object.transform)
        return std::nullopt;
    // The view's rectangle is copied here, so the result is out of date once the view moves.
    return ContentCulling { parent->transform.WorldRect(), object.transform.AsParent() };
}

void ScrollView::Update()
{
    // Content that shrank keeps the offset inside its new range.
    SetOffset(offset);
}

void ScrollView::DrawAfterChildren(DrawContext& context) const
{
    if (!context.onScreen || Object().GetComponent<ScrollView>() != this || !vertical || !content)
        return;
    static constexpr Rgba SCROLL_BAR { 255, 255, 255, 56 };
    float maxOffset = MaxOffset().y;
    float contentHeight = content->Size().y;
    if (maxOffset <= 0 || contentHeight <= 0)
        return;
    const Engine::Rect& area = context.area;
    float scale = context.viewport.scale;
    float width = 8 * scale, inset = 6 * scale;
    // The bar takes the visible share of the content: at scale 1, an area of 400 over content of
    // 1600 gives 100. Long content stops at the minimum of 40, and the next line keeps that
    // minimum from outgrowing a very short area.
    float height = std::max(40 * scale, area.height * (area.height / (contentHeight * scale)));
    height = std::min(height, area.height);
    float y = area.y + (area.height - height) * std::clamp(Offset().y / maxOffset, 0.0f, 1.0f);
    Engine::Rect bar { area.x + area.width - width - inset, y, width, height };
    Fingerprint state;
    state.Add(bar).Add(context.alpha);
    context.Begin(*this, 0, DrawContext::Inflated(bar, DrawContext::EDGE_MARGIN), state.Value());
    context.list.AddRoundedRect(bar, bar.width / 2, SCROLL_BAR.Faded(context.alpha));
}

}
