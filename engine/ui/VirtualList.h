#pragma once

#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/ScrollView.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// A scroll view over a list of equally sized rows of which only those in view, and `margin` more
// on each side, exist as objects. Its content is a row template, a row count and a bind function:
// a row that scrolls out of view is bound again to an index coming into view, and the content's
// extent along the axis comes from the row size, so a list of a million rows costs what its
// dozen visible rows cost. The rows are placed as a layout group with the same spacing and padding
// would place them (stretched across, one after another along the axis); the content needs no
// layout group. Vertical unless the scroll view is horizontal only.
class VirtualList : public ScrollView {
public:
    // What the list shows. `name` names the row of an index (automation finds rows by name);
    // `bind` fills a row for an index, each time the row comes to show it; `made`, when set, runs
    // once for each new row object, before its first bind.
    struct Rows {
        Ref<SceneObject> rowTemplate;
        std::size_t count = 0;
        std::function<std::string(std::size_t index)> name;
        std::function<void(SceneObject& row, std::size_t index)> bind;
        std::function<void(SceneObject& row)> made;
    };

    float spacing = 0;
    float paddingLeft = 0;
    float paddingTop = 0;
    float paddingRight = 0;
    float paddingBottom = 0;
    // Rows kept beyond each edge of the view, so that a scroll by a little shows bound rows.
    int margin = 2;
    // Runs each time the last row comes to have a row object, after the rows are placed: a list
    // that reads its rows in pages reads the next one there. It may show more rows.
    std::function<void()> reachedEnd;

    // Replaces what the list shows; the rows in view are made or bound again at once.
    void Show(Rows rows);
    std::size_t Count() const { return rows.count; }
    // Binds the rows in view again (the data behind them changed).
    void Refresh();

    // The row showing `index` now, or none while it is out of view.
    SceneObject* RowAt(std::size_t index) const;
    // The index whose row is named `name` (a walk over the names), or none.
    std::optional<std::size_t> IndexOf(std::string_view name) const;
    // Scrolls by the least distance that brings row `index` wholly into view (to its start when
    // the row is longer than the view) and makes its row at once.
    void ScrollTo(std::size_t index);
    // The indices that have rows now: [first, first + count).
    std::size_t FirstShown() const { return first; }
    std::size_t ShownCount() const { return window.size(); }

    // The list under `object` when `object` is the content of a VirtualList or the VirtualList's
    // own object; none otherwise.
    static VirtualList* Of(const SceneObject& object);

    static void Describe(Fields<VirtualList>& f);

protected:
    void OnOffsetChanged() override;

private:
    bool Vertical() const { return vertical || !horizontal; }
    // The row's length along the axis and the distance from one row's start to the next.
    float RowLength() const;
    float Stride() const { return RowLength() + spacing; }
    float PaddingStart() const { return Vertical() ? paddingTop : paddingLeft; }
    // Sets the content's length along the axis to hold every row.
    void SetExtent();
    // Makes, recycles and places the rows for the current offset; with `rebind` every row is
    // bound again.
    void Realize(bool rebind);
    void Place(SceneObject& row, std::size_t index, Vector2 contentSize) const;

    Rows rows;
    std::size_t first = 0;
    std::vector<Ref<SceneObject>> window;
    Vector2 placedIn { -1, -1 };
    bool realizing = false;
};

}
