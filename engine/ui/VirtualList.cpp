/*
 * Keeps row objects for a stretch of indices around the view and reuses them as the list scrolls.
 * Show takes a new set of rows, sizes the content, settles the offset and has Realize build the
 * rows; later offset changes reach Realize through OnOffsetChanged. Realize works out the index
 * range, moves row objects from indices that left to indices that came, and stores the result in
 * `window` and `first`, where window[k] shows index first + k. RowAt reads that pair, so the two
 * must change together.
 */
#include "engine/ui/VirtualList.h"

#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void VirtualList::Describe(Fields<VirtualList>& f)
{
    f.Inherit<ScrollView>()
        .Field("spacing", &VirtualList::spacing)
        .Field("paddingLeft", &VirtualList::paddingLeft)
        .Field("paddingTop", &VirtualList::paddingTop)
        .Field("paddingRight", &VirtualList::paddingRight)
        .Field("paddingBottom", &VirtualList::paddingBottom)
        .Field("margin", &VirtualList::margin);
}

VirtualList* VirtualList::Of(const SceneObject& object)
{
    if (auto* own = object.GetComponent<VirtualList>())
        return own;
    const SceneObject* parent = object.Parent();
    auto* list = parent ? parent->GetComponent<VirtualList>() : nullptr;
    return list && list->content.get() == &object.transform ? list : nullptr;
}

void VirtualList::Show(Rows shown)
{
    rows = std::move(shown);
    SetExtent();
    // The offset is clamped to the new extent before the rows are made for it.
    realizing = true;
    // With `realizing` set, an OnOffsetChanged raised from here makes no rows; otherwise they
    // could be built here and then bound a second time by the Realize below.
    SetOffset(Offset());
    realizing = false;
    Realize(true);
}

void VirtualList::Refresh() { Realize(true); }

SceneObject* VirtualList::RowAt(std::size_t index) const
{
    // The first test must come first: the subtraction is unsigned and would wrap for an index
    // before the window.
    if (index < first || index - first >= window.size())
        return nullptr;
    return window[index - first].get();
}

std::optional<std::size_t> VirtualList::IndexOf(std::string_view name) const
{
    if (!rows.name)
        return std::nullopt;
    // Calls `name` for each index up to the match; of equal names the lowest index wins.
    for (std::size_t i = 0; i < rows.count; ++i) {
        if (rows.name(i) == name)
            return i;
    }
    return std::nullopt;
}

void VirtualList::ScrollTo(std::size_t index)
{
    if (index >= rows.count)
        return;
    // Multiplied as double, since a float cannot hold every large index exactly. With rows of 40,
    // spacing 10, no padding, a view of 200 and offset 0, row 5 spans 250 to 290, so the offset
    // becomes 90.
    float start = PaddingStart() + float(double(index) * Stride());
    float end = start + RowLength();
    Vector2 viewSize = Object().transform.Size();
    float view = Vertical() ? viewSize.y : viewSize.x;
    float current = Vertical() ? Offset().y : Offset().x;
    float wanted = current;
    if (start < current || end - start > view)
        wanted = start;
    else if (end > current + view)
        wanted = end - view;
    SetOffset(Vertical() ? Vector2 { Offset().x, wanted } : Vector2 { wanted, Offset().y });
}

float VirtualList::RowLength() const
{
    if (!rows.rowTemplate || !content)
        return 0;
    Vector2 size = rows.rowTemplate->transform.SizeIn(content->Size());
    return Vertical() ? size.y : size.x;
}

void VirtualList::SetExtent()
{
    if (!content)
        return;
    // As a fitted layout group ends: the last row without the spacing after it, then the padding.
    double rowsLength = rows.count == 0 ? 0.0 : double(rows.count) * Stride() - spacing;
    // Three rows of 40 with spacing 10 and padding 5 at both ends give 3 * 50 - 10 + 10 = 150; an
    // empty list keeps just its padding.
    float end = float(double(PaddingStart()) + rowsLength + (Vertical() ? paddingBottom : paddingRight));
    RectTransform& own = *content;
    if (Vertical()) {
        own.anchorMax.y = own.anchorMin.y;
        own.offsetMax.y = own.offsetMin.y + end;
    } else {
        own.anchorMax.x = own.anchorMin.x;
        own.offsetMax.x = own.offsetMin.x + end;
    }
}

void VirtualList::Place(SceneObject& row, std::size_t index, Vector2 contentSize) const
{
    RectTransform& rect = row.transform;
    float along = RowLength();
    float cursor = PaddingStart() + float(double(index) * Stride());
    // Both anchors sit in one corner, so the offsets are absolute and the width across is fixed
    // from contentSize; a resized content needs its rows placed again.
    rect.anchorMin = rect.anchorMax = { 0, 0 };
    if (Vertical()) {
        rect.offsetMin = { paddingLeft, cursor };
        rect.offsetMax = { contentSize.x - paddingRight, cursor + along };
    } else {
        rect.offsetMin = { cursor, paddingTop };
        rect.offsetMax = { cursor + along, contentSize.y - paddingBottom };
    }
}

void VirtualList::Realize(bool rebind)
{
    if (!content || !content->Owner() || !rows.rowTemplate)
        return;
    SceneObject& parent = *content->Owner();
    Vector2 contentSize = content->Size();
    Vector2 viewSize = Object().transform.Size();
    float view = Vertical() ? viewSize.y : viewSize.x;
    float offset = Vertical() ? Offset().y : Offset().x;
    float stride = Stride();

    std::size_t from = 0;
    std::size_t to = rows.count;
    // Without a positive stride no range can be computed, and every row gets an object.
    if (stride > 0) {
        double top = (double(offset) - PaddingStart()) / stride;
        double bottom = (double(offset) + view - PaddingStart()) / stride;
        // Stride 50, offset 520, view 200, no padding and margin 2 give 10.4 and 14.4, hence the
        // range [8, 17). Clamping precedes the cast because a negative double does not convert to
        // an unsigned index, and `to` is held at or above `from` so that their difference cannot
        // wrap.
        from = std::size_t(std::clamp(std::floor(top) - margin, 0.0, double(rows.count)));
        to = std::size_t(std::clamp(std::ceil(bottom) + margin, double(from), double(rows.count)));
    }
    bool moved = from != first || to - from != window.size();
    if (!rebind && !moved && contentSize == placedIn)
        return;
    // The end arrives when it was not shown before, or when the rows were replaced.
    bool endArrives = to == rows.count && rows.count > 0 && (rebind || first + window.size() != rows.count);

    // Rows leaving the range are bound again to the indices coming into it.
    std::vector<SceneObject*> spare;
    std::vector<SceneObject*> kept(to - from, nullptr);
    for (std::size_t k = 0; k < window.size(); ++k) {
        SceneObject* row = window[k].get();
        if (!row)
            continue;
        std::size_t index = first + k;
        if (index >= from && index < to)
            kept[index - from] = row;
        else
            spare.push_back(row);
    }
    std::vector<Ref<SceneObject>> next;
    next.reserve(to - from);
    for (std::size_t index = from; index < to; ++index) {
        SceneObject* row = kept[index - from];
        bool fresh = row == nullptr;
        // Going from [8, 17) to [10, 19), the objects of rows 8 and 9 serve 17 and 18, and nothing
        // is instantiated.
        if (fresh && !spare.empty()) {
            row = spare.back();
            spare.pop_back();
        } else if (fresh) {
            row = &Object().GetScene().Instantiate(*rows.rowTemplate, parent);
            if (!row->ActiveSelf())
                row->SetActive(true);
            if (rows.made)
                rows.made(*row);
        }
        Place(*row, index, contentSize);
        // A kept row is not bound again on a plain scroll, only placed.
        if (fresh || rebind) {
            if (rows.name)
                row->name = rows.name(index);
            if (rows.bind)
                rows.bind(*row, index);
        }
        next.emplace_back(*row);
    }
    for (SceneObject* row : spare) {
        // Nameless at once: a script must not find it while it waits for the end of the frame.
        row->name.clear();
        row->SetActive(false);
        Object().GetScene().Destroy(*row);
    }
    window = std::move(next);
    first = from;
    placedIn = contentSize;
    // Drawing and dumps walk the rows in index order.
    for (std::size_t k = 0; k < window.size(); ++k) {
        if (window[k]->SiblingIndex() != int(k))
            window[k]->SetSiblingIndex(int(k));
    }
    // Comes last because the callback may call Show, which enters Realize again and needs the
    // window already stored.
    if (endArrives && reachedEnd)
        reachedEnd();
}

void VirtualList::OnOffsetChanged()
{
    if (!realizing)
        Realize(false);
}

}
