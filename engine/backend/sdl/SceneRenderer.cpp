/*
 * Paints a scene in two passes and repaints only what changed where the renderer keeps its pixels.
 * The first pass walks the object tree and lists items in painting order, each with its clip, its
 * bounds and a hash of what decides its look. FindDamage compares that list with the last frame's
 * and collects the rectangles to repaint; the second pass draws the items that touch them. Shapes
 * gather in a batch that must be flushed before the clip changes or a texture is copied, or the
 * order of painting would break.
 */
#include "engine/backend/sdl/SceneRenderer.h"

#include "engine/backend/sdl/IconPainter.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LineRenderer.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <type_traits>
#include <unordered_map>

namespace Engine::Sdl {

namespace {

constexpr SDL_Color ACCENT { 79, 179, 191, 255 };
constexpr SDL_Color TRACK { 255, 255, 255, 46 };
constexpr SDL_Color KNOB { 232, 238, 248, 255 };
constexpr SDL_Color BOX { 143, 163, 192, 255 };
constexpr SDL_Color DARK { 15, 26, 46, 255 };
constexpr SDL_Color LIGHT { 244, 247, 251, 255 };
constexpr SDL_Color SCROLL_BAR { 255, 255, 255, 56 };
// Unity-like dimming of a widget that does not take input.
constexpr float DISABLED_ALPHA = 0.5f;
// The keyboard focus ring: its distance from the widget's edge and its width, in canvas pixels.
constexpr float FOCUS_GAP = 6;
constexpr float FOCUS_WIDTH = 5;

// Out-of-range input is clamped, since a plain cast of 1.2 * 255 would not fit the byte. 0.5 gives
// 128.
Uint8 ToByte(float value) { return Uint8(std::lround(std::clamp(value, 0.0f, 1.0f) * 255)); }

SDL_Color ToSdl(const Color& color, float alpha) { return { ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a * alpha) }; }

// Scales the alpha the colour already has: TRACK with its 46 at half strength comes out as 23.
SDL_Color Faded(SDL_Color color, float alpha) { return { color.r, color.g, color.b, Uint8(std::lround(float(color.a) * std::clamp(alpha, 0.0f, 1.0f))) }; }

// An icon on a filled shape takes the dark or the light ink, whichever stands out.
SDL_Color InkOn(const Color& background)
{
    // Green weighs most: pure green gives 0.72 and takes the dark ink, pure red gives 0.21 and
    // takes the light one. The background's own alpha plays no part.
    float luminance = 0.2126f * background.r + 0.7152f * background.g + 0.0722f * background.b;
    return luminance > 0.55f ? DARK : LIGHT;
}

// Rounds outwards so that pixels covered in part are included: x 10.4 with width 5.2 becomes 10 to
// 16. Damage and bounds rely on this, as a pixel left out would keep its old colour.
SDL_Rect ToSdlRect(const Rect& rect)
{
    int left = int(std::floor(rect.x)), top = int(std::floor(rect.y));
    int right = int(std::ceil(rect.x + rect.width)), bottom = int(std::ceil(rect.y + rect.height));
    return { left, top, std::max(0, right - left), std::max(0, bottom - top) };
}

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b)
{
    // Without an overlap the result has no size, which SDL_HasIntersection treats as touching
    // nothing, so an item with such bounds is not drawn.
    SDL_Rect out {};
    if (!SDL_IntersectRect(&a, &b, &out))
        return { a.x, a.y, 0, 0 };
    return out;
}

// The comparisons are strict: an area that merely touches the clip's edge does not overlap it.
bool Overlaps(const Rect& area, const SDL_Rect& clip)
{
    return area.x < float(clip.x + clip.w) && area.x + area.width > float(clip.x) && area.y < float(clip.y + clip.h) && area.y + area.height > float(clip.y);
}

HorizontalAlign HorizontalOf(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::TopLeft:
    case TextAlignment::Left:
    case TextAlignment::BottomLeft:
        return HorizontalAlign::Left;
    case TextAlignment::TopRight:
    case TextAlignment::Right:
    case TextAlignment::BottomRight:
        return HorizontalAlign::Right;
    default:
        return HorizontalAlign::Center;
    }
}

// 0 top, 1 middle, 2 bottom.
int VerticalOf(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::TopLeft:
    case TextAlignment::Top:
    case TextAlignment::TopRight:
        return 0;
    case TextAlignment::BottomLeft:
    case TextAlignment::Bottom:
    case TextAlignment::BottomRight:
        return 2;
    default:
        return 1;
    }
}

// Corner radii, fonts and strokes need one factor even when an object is stretched unevenly, so
// the smaller axis counts. A scale of (2, -1) at a viewport scale of 0.5 gives 0.5; the sign of a
// mirrored object is dropped.
float UnitScale(const SceneObject& object, float viewportScale)
{
    Vector2 scale = object.transform.WorldScale();
    return viewportScale * std::min(std::abs(scale.x), std::abs(scale.y));
}

Rect Inflated(const Rect& rect, float margin) { return { rect.x - margin, rect.y - margin, rect.width + 2 * margin, rect.height + 2 * margin }; }

// Shapes cover the pixels their edges touch, and a GPU renderer adds a fringe: a little room
// around every outline.
constexpr float EDGE_MARGIN = ShapeBatch::FRINGE + 1;

// A rectangle turned by `degrees` clockwise around `centre`, as the box that holds it.
Rect RotatedBounds(const Rect& rect, Vector2 centre, float degrees)
{
    float radians = degrees * std::numbers::pi_v<float> / 180;
    float sine = std::sin(radians), cosine = std::cos(radians);
    // The limits start inside out, so the first corner sets all four of them.
    float left = std::numeric_limits<float>::max(), top = left, right = -left, bottom = -left;
    for (Vector2 corner : { rect.Min(), Vector2 { rect.x + rect.width, rect.y }, Vector2 { rect.x, rect.y + rect.height }, Vector2 { rect.x + rect.width, rect.y + rect.height } }) {
        Vector2 d = corner - centre;
        // With y pointing down this formula turns clockwise. A box of 100 by 20 turned by 90
        // degrees around its centre comes out as 20 by 100.
        Vector2 turned { centre.x + d.x * cosine - d.y * sine, centre.y + d.x * sine + d.y * cosine };
        left = std::min(left, turned.x);
        right = std::max(right, turned.x);
        top = std::min(top, turned.y);
        bottom = std::max(bottom, turned.y);
    }
    return { left, top, right - left, bottom - top };
}

// The comparison is exact. A changed scale or offset moves the items on the output, so Draw then
// repaints everything.
bool SameViewport(const Viewport& a, const Viewport& b)
{
    return a.canvasSize == b.canvasSize && a.outputSize == b.outputSize && a.scale == b.scale && a.offset == b.offset;
}

// A 64-bit hash of the values that decide an item's pixels. Two frames whose items hash alike
// are taken to look alike.
class Fingerprint {
public:
    Fingerprint& Add(std::uint64_t value)
    {
        // The running hash is shifted into each step, so the order of the values counts: 1 then 2
        // differs from 2 then 1. Code that hashes the same kind of item must add its values in a
        // fixed order.
        hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
        hash *= 0xff51afd7ed558ccdull;
        return *this;
    }
    // Hashes the bits, so the slightest change of a float counts. Zero and negative zero differ
    // too, which costs a needless repaint at worst.
    Fingerprint& Add(float value) { return Add(std::uint64_t(std::bit_cast<std::uint32_t>(value))); }
    Fingerprint& Add(int value) { return Add(std::uint64_t(std::uint32_t(value))); }
    Fingerprint& Add(bool value) { return Add(std::uint64_t(value)); }
    Fingerprint& Add(std::string_view text) { return Add(std::uint64_t(std::hash<std::string_view>()(text))).Add(std::uint64_t(text.size())); }
    Fingerprint& Add(Vector2 value) { return Add(value.x).Add(value.y); }
    Fingerprint& Add(const Rect& rect) { return Add(rect.x).Add(rect.y).Add(rect.width).Add(rect.height); }
    Fingerprint& Add(const SDL_Rect& rect) { return Add(rect.x).Add(rect.y).Add(rect.w).Add(rect.h); }
    Fingerprint& Add(const SDL_FRect& rect) { return Add(rect.x).Add(rect.y).Add(rect.w).Add(rect.h); }
    Fingerprint& Add(SDL_Color color) { return Add(std::uint64_t(color.r) | std::uint64_t(color.g) << 8 | std::uint64_t(color.b) << 16 | std::uint64_t(color.a) << 24); }
    template<typename Enum>
        requires std::is_enum_v<Enum>
    Fingerprint& Add(Enum value) { return Add(std::uint64_t(value)); }

    std::uint64_t Value() const { return hash; }

private:
    std::uint64_t hash = 0xcbf29ce484222325ull;
};

}

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, FontLibrary& fonts)
    : renderer(renderer)
    , texts(renderer, fonts)
{
    // A partial repaint needs the last frame's pixels to be still there. Here that is assumed of
    // SDL's software renderer alone, which also switches the batch to its own way of drawing.
    SDL_RendererInfo info {};
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.name && std::string_view(info.name) == "software") {
        batch.SetSoftwareRenderer(true);
        keepsPixels = true;
    }
}

// Returns whether anything was painted; false means that the output already shows this frame.
bool SceneRenderer::Draw(const Scene& scene, const Viewport& frameViewport, Redraw redraw)
{
    // The last frame's list is of use only if there was one and it was laid out through the same
    // viewport.
    bool everything = redraw == Redraw::Everything || !hasDrawn || !SameViewport(viewport, frameViewport);
    hasDrawn = true;
    viewport = frameViewport;
    stats = {};
    // Read once, before the walk, so that the label's caret and the field's frame agree on which
    // field has the focus.
    focused = EventSystem::Focused();
    // The last frame's items become `previous`, and the older list's storage is reused for the new
    // ones. This has to happen before ListObject starts adding.
    previous.swap(items);
    items.clear();
    SDL_Rect canvas = ToSdlRect(viewport.CanvasArea());
    ListObject(scene.Root(), 1, canvas);
    stats.items = int(items.size());

    damage = DamageRegion({ 0, 0, int(std::lround(viewport.outputSize.x)), int(std::lround(viewport.outputSize.y)) });
    if (everything)
        damage.AddAll();
    else
        FindDamage();
    // Without kept pixels there is nothing to draw over: any change draws the whole frame.
    if (!keepsPixels && !damage.Empty() && !damage.CoversAll()) {
        damage.Clear();
        damage.AddAll();
    }

    if (!damage.Empty()) {
        // Each rectangle is rebuilt from the ground up: first the fill, then the items that touch
        // it, in list order. An item that spans two rectangles is drawn in both and counted twice
        // in itemsDrawn.
        for (const SDL_Rect& rect : damage.Rectangles()) {
            SetClip(rect);
            // An opaque fill, not a blend: the bars' colour is the ground everything covers.
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer, BARS.r, BARS.g, BARS.b, BARS.a);
            SDL_RenderFillRect(renderer, &rect);
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            for (const Item& item : items) {
                if (!SDL_HasIntersection(&item.bounds, &rect))
                    continue;
                // Drawing is held inside the rectangle as well as the item's own clip. Outside it
                // the old pixels stay, and blending a translucent item over them again would make
                // it denser.
                SDL_Rect clip = Intersect(item.clip, rect);
                // SetClip flushes the batch, so it is skipped when the clip is unchanged and
                // neighbouring items can share one batch.
                if (!SDL_RectEquals(&clip, &currentClip))
                    SetClip(clip);
                DrawItem(item);
                ++stats.itemsDrawn;
            }
            // What is still batched belongs to this rectangle and must be drawn before the clip
            // moves on.
            FlushShapes();
        }
        SDL_RenderSetClipRect(renderer, nullptr);
    }
    // Comes after the drawing, because the items point at blocks that `texts` handed out.
    texts.EndFrame();
    return !damage.Empty();
}

void SceneRenderer::FindDamage()
{
    // The clip needs no comparison of its own, since AddItem has mixed it into the state.
    auto same = [](const Item& a, const Item& b) { return a.kind == b.kind && a.source == b.source && a.state == b.state && SDL_RectEquals(&a.bounds, &b.bounds); };
    if (items.size() == previous.size() && std::equal(items.begin(), items.end(), previous.begin(), same))
        return;

    // Items are matched by what draws them. A changed item damages where it was and where it is
    // (an image whose fill alone moved, only what the fill swept); a new one where it is, a gone
    // one where it was. One that now comes earlier among the others than before changes what
    // covers what, so it damages its places too.
    std::unordered_map<std::uint64_t, std::size_t> earlier;
    earlier.reserve(previous.size());
    // One component can list several items, such as an input field with its frame and its text, so
    // the kind is part of the key. The address serves as an identity only: a component from the
    // last frame may be gone, and its pointer must not be followed.
    auto key = [](const Item& item) { return std::uint64_t(std::bit_cast<std::uintptr_t>(item.source)) * 8 + std::uint64_t(item.kind); };
    // A repeated key keeps its first index. The second such item then counts as new and its old
    // twin as gone, so both places are repainted.
    for (std::size_t i = 0; i < previous.size(); ++i)
        earlier.emplace(key(previous[i]), i);
    std::vector<char> matched(previous.size(), 0);
    std::size_t latestMatch = 0;
    bool anyMatch = false;
    for (const Item& item : items) {
        auto found = earlier.find(key(item));
        if (found == earlier.end() || matched[found->second]) {
            damage.Add(item.bounds);
            continue;
        }
        const Item& before = previous[found->second];
        matched[found->second] = 1;
        // If A, B, C becomes C, A, B, then C matches index 2, and A and B, at 0 and 1, count as
        // reordered. Repainting those two is enough to put them above C. A reordered item does not
        // move latestMatch back.
        bool reordered = anyMatch && found->second < latestMatch;
        if (!reordered) {
            latestMatch = found->second;
            anyMatch = true;
        }
        if (!reordered && same(item, before))
            continue;
        // The geometry hash leaves out the fill, so equal geometry with a different state means
        // that the fill alone moved. For a progress ring this repaints a small sector in place of
        // the whole image.
        if (!reordered && item.kind == ItemKind::Image && item.geometry == before.geometry && SDL_RectEquals(&item.bounds, &before.bounds)) {
            damage.Add(FillChange(item, before.fill, item.fill));
            continue;
        }
        // The old place must show again what lay beneath, and the new place must show the item.
        damage.Add(before.bounds);
        damage.Add(item.bounds);
    }
    for (std::size_t i = 0; i < previous.size(); ++i) {
        if (!matched[i])
            damage.Add(previous[i].bounds);
    }
}

// Returns the box in which an image's pixels can differ between two fills, cut to the item's
// bounds. Too large a box costs time, too small a one leaves stale pixels, so doubtful cases
// return the full bounds.
SDL_Rect SceneRenderer::FillChange(const Item& item, float from, float to) const
{
    const auto& image = static_cast<const Image&>(*item.source);
    float low = std::min(from, to), high = std::max(from, to);
    const Rect& area = item.area;
    Rect swept;
    switch (image.fillMethod) {
    case FillMethod::None:
        return { 0, 0, 0, 0 };
    case FillMethod::Horizontal: {
        // A rounded bar's end is as wide as its corners.
        float corner = image.shape == ImageShape::RoundedRect ? image.cornerRadius * item.unitScale : 0;
        // A bar 200 wide at x 0 with corners of 10, going from 0.25 to 0.5, changes from 40 to
        // 100. The extra 10 cover the old rounded end, which becomes straight.
        float left = area.x + area.width * low - corner, right = area.x + area.width * high;
        swept = { left, area.y, right - left, area.height };
        break;
    }
    case FillMethod::Radial360: {
        // The sector below is worked out for upright rings and circles. A turned image, or a box
        // with a radial fill, is repainted whole.
        if (image.Object().transform.WorldRotation() != 0 || (image.shape != ImageShape::Ring && image.shape != ImageShape::Circle))
            return item.bounds;
        // The sector between the two fills: its arcs' ends and the points where they cross an
        // axis, on the outer edge and on the inner one (the centre for a pie).
        // The arc's points lie on a fixed grid (ShapeBatch::ArcTurns): moving an end changes
        // the segment up to the grid point before it and after it.
        Vector2 centre = area.Center();
        Vector2 outer { area.width / 2, area.height / 2 };
        Vector2 inner = image.shape == ImageShape::Ring ? outer * (1 - std::clamp(image.ringWidth, 0.0f, 1.0f)) : Vector2 { 0, 0 };
        float step = 1.0f / float(ShapeBatch::CircleSegments(std::max(outer.x, outer.y)));
        low -= step;
        high += step;
        std::vector<float> turns { low, high };
        // A curve's furthest point may lie between its ends: from 0.2 to 0.3 turns the rightmost
        // point is at 0.25. The axis points inside the range are therefore measured too. 1.0 is
        // the top again, for a range that ends past a full turn.
        for (float axis : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f }) {
            if (axis > low && axis < high)
                turns.push_back(axis);
        }
        Vector2 min = centre, max = centre;
        // The first point replaces the centre as the starting value, as a thin ring sector may lie
        // far away from it.
        bool first = true;
        for (float turn : turns) {
            for (Vector2 radii : { outer, inner }) {
                Vector2 point = ShapeBatch::OnEllipse(centre, radii, turn);
                min = first ? point : Vector2 { std::min(min.x, point.x), std::min(min.y, point.y) };
                max = first ? point : Vector2 { std::max(max.x, point.x), std::max(max.y, point.y) };
                first = false;
            }
        }
        swept = { min.x, min.y, max.x - min.x, max.y - min.y };
        break;
    }
    }
    // The margin covers edge pixels and rounding. The cut keeps the damage inside what the item
    // can paint at all.
    return Intersect(item.bounds, ToSdlRect(Inflated(swept, EDGE_MARGIN)));
}

// Adds an item with the fields the kinds share; the callers fill in the rest through the returned
// reference, which holds until the next item is added. An item that is clipped away stays in the
// list with empty bounds.
SceneRenderer::Item& SceneRenderer::AddItem(ItemKind kind, const Component& source, const Rect& area, float alpha, float unitScale, const SDL_Rect& clip, const SDL_Rect& bounds, std::uint64_t state)
{
    Item& item = items.emplace_back();
    item.kind = kind;
    item.source = &source;
    item.clip = clip;
    item.bounds = Intersect(clip, bounds);
    // The clip is part of the look: when a scroll view's visible part changes, its rows must be
    // repainted even if they did not move.
    item.state = Fingerprint().Add(state).Add(clip).Value();
    item.area = area;
    item.alpha = alpha;
    item.unitScale = unitScale;
    return item;
}

void SceneRenderer::SetClip(const SDL_Rect& clip)
{
    // The batched shapes were added under the old clip and have to be drawn while it still
    // applies.
    FlushShapes();
    currentClip = clip;
    batch.SetClip(clip);
    SDL_RenderSetClipRect(renderer, &currentClip);
}

void SceneRenderer::FlushShapes()
{
    if (batch.Empty())
        return;
    // Counted before the flush, while the batch still holds the shapes.
    stats.vertices += batch.VertexCount();
    stats.rectangles += batch.SpanCount();
    ++stats.shapeBatches;
    batch.Flush(renderer);
}

// Walks the tree depth first, and the order of the calls is the order of painting: an object's
// components, its pressed or focus state, its children, then its scroll bar. `alpha` and `clip`
// carry down what the ancestors impose.
void SceneRenderer::ListObject(const SceneObject& object, float alpha, const SDL_Rect& clip)
{
    if (!object.ActiveSelf() || object.IsTemplate())
        return;
    // Group alphas multiply down the tree: 0.5 inside 0.5 gives 0.25. At zero the whole subtree is
    // left out.
    for (auto* group : object.GetComponents<CanvasGroup>())
        alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
    if (alpha <= 0)
        return;
    ++stats.objects;
    Rect area = viewport.ToOutput(object.transform.WorldRect());
    float unitScale = UnitScale(object, viewport.scale);
    // Being off screen skips the object's own parts but not its children, which may lie outside
    // their parent's rectangle.
    bool onScreen = Overlaps(area, clip);

    // Dims the images, slider and toggle box of a disabled widget. Labels and children keep
    // `alpha`, so they are not faded along with it.
    float ownAlpha = alpha;
    if (auto* selectable = object.GetComponent<Selectable>(); selectable && !selectable->IsInteractable())
        ownAlpha *= DISABLED_ALPHA;
    for (auto& component : object.Components()) {
        if (!component->enabled)
            continue;
        Component* raw = component.get();
        // Handled before the onScreen test, because a line's points need not lie inside the
        // object's rectangle.
        if (auto* line = dynamic_cast<LineRenderer*>(raw)) {
            ListLine(*line, object, alpha, clip);
            continue;
        }
        if (!onScreen)
            continue;
        if (auto* image = dynamic_cast<Image*>(raw)) {
            ListImage(*image, area, ownAlpha, unitScale, clip);
        } else if (auto* text = dynamic_cast<Text*>(raw)) {
            TextStyle style { text->text, text->fontSize, text->bold, text->richText, text->wrap, text->alignment, text->color };
            // The caret belongs to the label that the focused field uses to show its text.
            ListLabel(ItemKind::Label, *text, style, area, alpha, unitScale, focused && focused->textComponent == text, clip);
        } else if (auto* slider = dynamic_cast<Slider*>(raw)) {
            ListSlider(*slider, area, ownAlpha, clip);
        } else if (auto* toggle = dynamic_cast<Toggle*>(raw)) {
            // The built-in box stands in only when the toggle has no graphic of its own and its
            // object carries none.
            if (!toggle->graphic && !object.GetComponent<Graphic>())
                ListToggleBox(*toggle, area, ownAlpha, clip);
        } else if (auto* field = dynamic_cast<InputField*>(raw)) {
            ListFieldFrame(*field, area, alpha, unitScale, clip);
        }
    }

    // Listed after the components, so that the darkening and the ring lie above them.
    if (auto* widget = object.GetComponent<Selectable>(); widget && onScreen)
        ListWidgetState(*widget, area, alpha, unitScale, clip);

    // Scroll views and input fields keep what they hold inside their own rectangle.
    auto* scroll = object.GetComponent<ScrollView>();
    if (!scroll && !object.GetComponent<InputField>()) {
        // Rows of a scroll view's content that lie outside the view are not walked at all.
        auto culling = ScrollView::CullingFor(object);
        for (auto& child : object.Children()) {
            if (!culling || culling->Shows(*child))
                ListObject(*child, alpha, clip);
        }
        return;
    }
    // Children are cut to the overlap of both rectangles, so a scroll view nested in another
    // cannot show more than the outer one allows. An empty overlap skips them.
    SDL_Rect inner = Intersect(clip, ToSdlRect(area));
    if (inner.w > 0 && inner.h > 0) {
        for (auto& child : object.Children())
            ListObject(*child, alpha, inner);
    }
    // Added after the children, so that the bar lies over the rows, and with the outer clip.
    if (scroll && onScreen)
        ListScrollBar(*scroll, area, alpha, clip);
}

// Hashes everything but the fill into `geometry` and adds the fill for the full state. FindDamage
// needs both to recognise an image whose fill alone moved, so a new property that affects the look
// has to be added here.
void SceneRenderer::ListImage(const Image& image, const Rect& area, float alpha, float unitScale, const SDL_Rect& clip)
{
    SDL_Color color = ToSdl(image.color, alpha);
    if (color.a == 0)
        return;
    const RectTransform& transform = image.Object().transform;
    float rotation = transform.WorldRotation();
    // The pivot is a share of the rectangle: (0.5, 0.5) is its centre. The bounds and DrawImage
    // must use the same point, or a turned image would leave its bounds.
    Vector2 pivot { area.x + area.width * transform.pivot.x, area.y + area.height * transform.pivot.y };
    Rect covered = rotation != 0 ? RotatedBounds(area, pivot, rotation) : area;
    Fingerprint geometry;
    geometry.Add(color).Add(image.shape).Add(image.icon).Add(image.fillMethod).Add(image.cornerRadius).Add(image.ringWidth);
    geometry.Add(rotation).Add(pivot).Add(area).Add(unitScale).Add(clip);
    // The fill goes into a copy of the hash, so `geometry` itself stays free of it.
    Item& item = AddItem(ItemKind::Image, image, area, alpha, unitScale, clip, ToSdlRect(Inflated(covered, EDGE_MARGIN)), Fingerprint(geometry).Add(image.FillAmount()).Value());
    item.geometry = geometry.Value();
    item.fill = image.FillAmount();
}

// Fixes a label's texture, position and caret while listing, so that DrawItem only has to copy.
// Empty text is dropped unless a caret has to be shown in it.
void SceneRenderer::ListLabel(ItemKind kind, const Component& source, const TextStyle& style, const Rect& area, float alpha, float unitScale, bool caret, const SDL_Rect& clip)
{
    SDL_Color color = ToSdl(style.color, alpha);
    if ((style.text.empty() && !caret) || color.a == 0)
        return;
    int pixelSize = int(std::lround(style.fontSize * unitScale));
    if (pixelSize < 1)
        return;
    HorizontalAlign horizontal = HorizontalOf(style.alignment);
    int wrapWidth = style.wrap && area.width >= 1 ? int(area.width) : 0;
    const TextBlock& block = texts.Get({ style.text, style.rich, style.bold, pixelSize, wrapWidth, horizontal });

    float x = area.x;
    // A block 80 wide in an area of 200 starts 60 from the left when centred. One wider than the
    // area starts left of it and is cut by the clip alone.
    if (horizontal == HorizontalAlign::Center)
        x = area.x + (area.width - float(block.width)) / 2;
    else if (horizontal == HorizontalAlign::Right)
        x = area.x + area.width - float(block.width);
    int vertical = VerticalOf(style.alignment);
    float y = vertical == 0 ? area.y : vertical == 1 ? area.y + (area.height - float(block.height)) / 2 : area.y + area.height - float(block.height);
    // Seven hundredths of the font size, but at least two pixels: a size of 40 gives 2.8.
    float caretWidth = std::max(2.0f, float(pixelSize) * 0.07f);
    // Text being edited that no longer fits shows its end, where the caret is.
    if (caret && float(block.width) + caretWidth > area.width)
        x = area.x + area.width - float(block.width) - 2 * caretWidth;
    // Whole pixels at the block's own size, so the texture is copied without being resampled.
    SDL_Rect target { int(std::lround(x)), int(std::lround(y)), block.width, block.height };

    bool caretShown = caret && InputField::CaretShown(Time::time);
    SDL_FRect caretRect {};
    if (caretShown) {
        float caretX = float(target.x) + float(block.lastLineEnd);
        // Empty text has no texture, so the caret's place comes from the alignment: at the left
        // edge, at the right edge or in the middle.
        if (block.texture == nullptr)
            caretX = horizontal == HorizontalAlign::Left ? area.x : horizontal == HorizontalAlign::Right ? area.x + area.width - caretWidth : area.Center().x;
        // The caret stands on the last line: with three lines and a line skip of 48 it is 96 below
        // the top.
        float caretY = float(target.y) + float(std::max(0, block.lineCount - 1) * block.lineSkip);
        if (block.texture == nullptr)
            caretY = vertical == 0 ? area.y : vertical == 1 ? area.y + (area.height - float(block.lineHeight)) / 2 : area.y + area.height - float(block.lineHeight);
        caretRect = { caretX + 1, caretY, caretWidth, float(block.lineHeight) };
    }

    // Starts empty when there is no texture; SDL_UnionRect then returns the caret's box alone.
    SDL_Rect bounds = block.texture ? target : SDL_Rect { 0, 0, 0, 0 };
    if (caretShown) {
        SDL_Rect caretBounds = ToSdlRect(Inflated({ caretRect.x, caretRect.y, caretRect.w, caretRect.h }, EDGE_MARGIN));
        SDL_UnionRect(&bounds, &caretBounds, &bounds);
    }
    Fingerprint state;
    // caretShown is part of the state, so each blink changes the hash and repaints this label
    // while the rest of the frame is left alone.
    state.Add(style.text).Add(style.rich).Add(style.bold).Add(pixelSize).Add(wrapWidth).Add(horizontal).Add(color).Add(target).Add(caretShown).Add(caretRect);
    Item& item = AddItem(kind, source, area, alpha, unitScale, clip, bounds, state.Value());
    item.style = style;
    item.block = &block;
    item.target = target;
    item.caret = caretShown;
    item.caretRect = caretRect;
}

void SceneRenderer::ListSlider(const Slider& slider, const Rect& area, float alpha, const SDL_Rect& clip)
{
    // The knob reaches past the ends of the track by its radius.
    float knob = std::max(std::max(2.0f, area.height * 0.2f), area.height * 0.42f);
    Fingerprint state;
    state.Add(std::clamp(slider.NormalizedValue(), 0.0f, 1.0f)).Add(area).Add(alpha);
    AddItem(ItemKind::Slider, slider, area, alpha, 1, clip, ToSdlRect(Inflated(area, knob + EDGE_MARGIN)), state.Value());
}

void SceneRenderer::ListToggleBox(const Toggle& toggle, const Rect& area, float alpha, const SDL_Rect& clip)
{
    Fingerprint state;
    state.Add(toggle.IsOn()).Add(area).Add(alpha);
    AddItem(ItemKind::ToggleBox, toggle, area, alpha, 1, clip, ToSdlRect(Inflated(area, EDGE_MARGIN)), state.Value());
}

void SceneRenderer::ListFieldFrame(const InputField& field, const Rect& area, float alpha, float unitScale, const SDL_Rect& clip)
{
    bool isFocused = focused == &field;
    // The frame is listed while the field has the focus, so gaining or losing it adds or removes
    // an item, and FindDamage repaints its place.
    if (isFocused) {
        auto* image = field.Object().GetComponent<Image>();
        // The outline follows the corners of the field's own rounded image. DrawFieldFrame works
        // out the same radius again, and the two must agree.
        float radius = image && image->shape == ImageShape::RoundedRect ? image->cornerRadius * unitScale : 0;
        Fingerprint state;
        state.Add(radius).Add(area).Add(alpha).Add(unitScale);
        AddItem(ItemKind::FieldFrame, field, area, alpha, unitScale, clip, ToSdlRect(Inflated(area, EDGE_MARGIN)), state.Value());
    }
    if (field.textComponent)
        return;
    // A field without a label of its own shows its text itself.
    float padding = 16 * unitScale;
    Rect inner { area.x + padding, area.y, std::max(0.0f, area.width - 2 * padding), area.height };
    TextStyle style { field.GetText(), 40, false, false, false, TextAlignment::Left, Color { 0.91f, 0.93f, 0.97f, 1 } };
    // Passed as a FieldLabel, so it does not share a key with a label or with the field's frame.
    ListLabel(ItemKind::FieldLabel, field, style, inner, alpha, unitScale, isFocused, clip);
}

void SceneRenderer::ListLine(const LineRenderer& line, const SceneObject& object, float alpha, const SDL_Rect& clip)
{
    if (line.positions.size() < 2)
        return;
    Rect world = object.transform.WorldRect();
    Vector2 scale = object.transform.WorldScale();
    std::vector<Vector2> points;
    points.reserve(line.positions.size());
    Fingerprint state;
    Vector2 low { std::numeric_limits<float>::max(), std::numeric_limits<float>::max() }, high = low * -1;
    for (const Vector3& position : line.positions) {
        // Local points are measured from the rectangle's top left corner and scaled with the
        // object; world points are canvas positions already. Both then go through the viewport.
        Vector2 canvasPoint = line.useWorldSpace ? Vector2 { position.x, position.y } : world.Min() + Vector2 { position.x, position.y } * scale;
        Vector2 point = viewport.ToOutput(canvasPoint);
        points.push_back(point);
        state.Add(point);
        low = { std::min(low.x, point.x), std::min(low.y, point.y) };
        high = { std::max(high.x, point.x), std::max(high.y, point.y) };
    }
    float width = line.width * (line.useWorldSpace ? viewport.scale : UnitScale(object, viewport.scale));
    SDL_Color color = ToSdl(line.color, alpha);
    state.Add(width).Add(color);
    // Mitred joins reach out to four half widths at sharp corners.
    Rect covered = Inflated({ low.x, low.y, high.x - low.x, high.y - low.y }, 2 * width + EDGE_MARGIN);
    Item& item = AddItem(ItemKind::Line, line, world, alpha, 1, clip, ToSdlRect(covered), state.Value());
    // Moved last, once the bounds and the hash have been taken. DrawLine uses these points and
    // does not read the component's positions again.
    item.points = std::move(points);
    item.lineWidth = width;
}

void SceneRenderer::ListScrollBar(const ScrollView& scroll, const Rect& area, float alpha, const SDL_Rect& clip)
{
    if (!scroll.vertical || !scroll.content)
        return;
    float maxOffset = scroll.MaxOffset().y;
    float contentHeight = scroll.content->Size().y;
    if (maxOffset <= 0 || contentHeight <= 0)
        return;
    float width = 8 * viewport.scale, inset = 6 * viewport.scale;
    // The bar has the same share of the view as the view has of the content. At scale 1, a view of
    // 800 over 2000 gives 320; over 20000 it would give 32 and is raised to 40. The content height
    // is in canvas pixels, hence the scale.
    float height = std::max(40 * viewport.scale, area.height * (area.height / (contentHeight * viewport.scale)));
    height = std::min(height, area.height);
    // The offset's share moves the bar through the room that is left: halfway down, a bar of 320
    // in a view of 800 sits 240 from the top.
    float y = area.y + (area.height - height) * std::clamp(scroll.Offset().y / maxOffset, 0.0f, 1.0f);
    Rect bar { area.x + area.width - width - inset, y, width, height };
    Fingerprint state;
    state.Add(bar).Add(alpha);
    AddItem(ItemKind::ScrollBar, scroll, bar, alpha, 1, clip, ToSdlRect(Inflated(bar, EDGE_MARGIN)), state.Value());
}

// The casts rely on the List methods, which store a source of the type that belongs to the kind. A
// new kind needs a case here and a List method that sets both.
void SceneRenderer::DrawItem(const Item& item)
{
    switch (item.kind) {
    case ItemKind::Image:
        return DrawImage(static_cast<const Image&>(*item.source), item.area, item.alpha, item.unitScale);
    case ItemKind::Label:
    case ItemKind::FieldLabel:
        return DrawLabel(item);
    case ItemKind::Slider:
        return DrawSlider(static_cast<const Slider&>(*item.source), item.area, item.alpha);
    case ItemKind::ToggleBox:
        return DrawToggleBox(static_cast<const Toggle&>(*item.source), item.area, item.alpha);
    case ItemKind::FieldFrame:
        return DrawFieldFrame(static_cast<const InputField&>(*item.source), item.area, item.alpha, item.unitScale);
    case ItemKind::Line:
        return DrawLine(item);
    case ItemKind::ScrollBar:
        return batch.AddRoundedRect(item.area, item.area.width / 2, Faded(SCROLL_BAR, item.alpha));
    case ItemKind::WidgetState:
        return DrawWidgetState(item);
    }
}

// A held widget darkens; the keyboard's widget wears a ring just outside its edge.
void SceneRenderer::ListWidgetState(const Selectable& widget, const Rect& area, float alpha, float unitScale, const SDL_Rect& clip)
{
    bool pressed = EventSystem::Pressed() == &widget && widget.IsInteractable();
    bool focusRing = KeyboardFocus::Current() == &widget;
    if (!pressed && !focusRing)
        return;
    // Gap plus ring width, with the same minimum of 2 as in DrawWidgetState: at scale 1 the ring
    // reaches 11 pixels past the widget, at 0.25 it reaches 3.5.
    float reach = FOCUS_GAP * unitScale + std::max(2.0f, FOCUS_WIDTH * unitScale);
    Fingerprint state;
    state.Add(area).Add(alpha).Add(unitScale).Add(pressed).Add(focusRing);
    Item& item = AddItem(ItemKind::WidgetState, widget, area, alpha, unitScale, clip, ToSdlRect(Inflated(area, reach + EDGE_MARGIN)), state.Value());
    item.pressed = pressed;
    item.focusRing = focusRing;
}

void SceneRenderer::DrawWidgetState(const Item& item)
{
    if (item.pressed)
        batch.AddRoundedRect(item.area, 12 * item.unitScale, Faded(DARK, item.alpha * 0.3f));
    if (item.focusRing) {
        float gap = FOCUS_GAP * item.unitScale;
        Rect ring { item.area.x - gap, item.area.y - gap, item.area.width + 2 * gap, item.area.height + 2 * gap };
        batch.AddRoundedOutline(ring, 16 * item.unitScale, std::max(2.0f, FOCUS_WIDTH * item.unitScale), Faded(LIGHT, item.alpha));
    }
}

void SceneRenderer::DrawImage(const Image& image, const Rect& area, float alpha, float unitScale)
{
    SDL_Color color = ToSdl(image.color, alpha);
    if (color.a == 0)
        return;
    const RectTransform& transform = image.Object().transform;
    // The rotation applies to whatever is added to the batch next, so it is reset at the end.
    // Otherwise the items that follow would be turned as well.
    if (float rotation = transform.WorldRotation(); rotation != 0)
        batch.SetRotation({ area.x + area.width * transform.pivot.x, area.y + area.height * transform.pivot.y }, rotation);
    // On a plain rectangle the icon replaces the shape. On the other shapes it is drawn on top, at
    // a reduced size.
    if (image.icon != Icon::None && image.shape == ImageShape::Rect) {
        IconPainter::Paint(batch, image.icon, area, color);
    } else {
        DrawShape(image, area, color, unitScale);
        if (image.icon != Icon::None) {
            bool ring = image.shape == ImageShape::Ring;
            // Inside a ring the icon takes 0.6 of the hole: a ring width of 0.2 leaves 0.8, so the
            // icon gets 0.48 of the side. On filled shapes it gets 0.56.
            float share = ring ? (1 - std::clamp(image.ringWidth, 0.0f, 1.0f)) * 0.6f : 0.56f;
            float side = std::min(area.width, area.height) * share;
            Rect iconArea { area.x + (area.width - side) / 2, area.y + (area.height - side) / 2, side, side };
            // A ring's icon lies in the hole, not on the fill, so it keeps the image's colour. On
            // a filled shape it takes the contrasting ink at the image's final alpha.
            IconPainter::Paint(batch, image.icon, iconArea, ring ? color : Faded(InkOn(image.color), float(color.a) / 255));
        }
    }
    batch.ResetRotation();
}

void SceneRenderer::DrawShape(const Image& image, const Rect& area, SDL_Color color, float unitScale)
{
    Vector2 centre = area.Center();
    Vector2 radii { area.width / 2, area.height / 2 };
    float ringShare = 1 - std::clamp(image.ringWidth, 0.0f, 1.0f);
    Vector2 innerRadii = radii * ringShare;
    float fill = image.FillAmount();
    float cornerRadius = image.cornerRadius * unitScale;

    // The box matters to the two rectangular shapes alone; circles and rings are drawn at their
    // full size. That is why a horizontal fill shortens the former and clips the latter.
    auto plain = [&](const Rect& box) {
        switch (image.shape) {
        case ImageShape::Rect:
            return batch.AddRect(box, color);
        case ImageShape::RoundedRect:
            return batch.AddRoundedRect(box, cornerRadius, color);
        case ImageShape::Circle:
            return batch.AddEllipse(centre, radii, color);
        case ImageShape::Ring:
            return batch.AddArcBand(centre, radii, innerRadii, 0, 1, color);
        }
    };

    switch (image.fillMethod) {
    case FillMethod::None:
        return plain(area);
    case FillMethod::Horizontal: {
        if (fill <= 0)
            return;
        Rect part { area.x, area.y, area.width * fill, area.height };
        if (image.shape == ImageShape::Rect || image.shape == ImageShape::RoundedRect)
            return plain(part);
        // Round shapes keep their outline and show only the left share.
        SDL_Rect saved = currentClip;
        SDL_Rect cut = Intersect(saved, ToSdlRect(part));
        if (cut.w <= 0 || cut.h <= 0)
            return;
        // Each SetClip flushes, so the shape is drawn under the narrow clip and nothing else is.
        // Putting the old clip back keeps currentClip true for the comparison in Draw.
        SetClip(cut);
        plain(area);
        SetClip(saved);
        return;
    }
    case FillMethod::Radial360:
        switch (image.shape) {
        case ImageShape::Ring:
            return batch.AddArcBand(centre, radii, innerRadii, 0, fill, color);
        case ImageShape::Circle:
            return batch.AddPie(centre, radii, 0, fill, color);
        // Rectangles, rounded or not, are swept the same way, without their corner radius.
        default:
            return batch.AddRectSweep(area, fill, color);
        }
    }
}

void SceneRenderer::DrawLabel(const Item& item)
{
    SDL_Color color = ToSdl(item.style.color, item.alpha);
    if (item.block && item.block->texture) {
        // The texture goes straight to the renderer, so the shapes added before it must be drawn
        // first, or they would end up on top of the text.
        FlushShapes();
        // The colour is not part of the key the block was fetched with, so labels of different
        // colours can share a texture. It therefore has to be set before each copy, and a fade
        // needs no new text rendering.
        SDL_SetTextureColorMod(item.block->texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(item.block->texture, color.a);
        SDL_RenderCopy(renderer, item.block->texture, nullptr, &item.target);
        ++stats.textDraws;
    }
    // The caret goes into the batch after the copy, which places it above the text.
    if (item.caret)
        batch.AddRect({ item.caretRect.x, item.caretRect.y, item.caretRect.w, item.caretRect.h }, color);
}

void SceneRenderer::DrawSlider(const Slider& slider, const Rect& area, float alpha)
{
    float share = std::clamp(slider.NormalizedValue(), 0.0f, 1.0f);
    float trackHeight = std::max(2.0f, area.height * 0.2f);
    float middle = area.y + area.height / 2;
    Rect track { area.x, middle - trackHeight / 2, area.width, trackHeight };
    batch.AddRoundedRect(track, trackHeight / 2, Faded(TRACK, alpha));
    // A share of 0.25 on a track 200 wide fills 50, and the knob's centre sits at the end of that
    // part.
    batch.AddRoundedRect({ track.x, track.y, track.width * share, track.height }, trackHeight / 2, Faded(ACCENT, alpha));
    float knob = std::max(trackHeight, area.height * 0.42f);
    batch.AddEllipse({ area.x + area.width * share, middle }, { knob, knob }, Faded(KNOB, alpha));
}

void SceneRenderer::DrawToggleBox(const Toggle& toggle, const Rect& area, float alpha)
{
    float side = std::min(area.width, area.height) * 0.8f;
    // The box sits in a square at the left end, leaving the rest free: an area of 300 by 50 gets a
    // box of 40, inset by 5.
    Rect box { area.x + (std::min(area.width, area.height) - side) / 2, area.y + (area.height - side) / 2, side, side };
    float radius = side * 0.18f;
    if (toggle.IsOn()) {
        batch.AddRoundedRect(box, radius, Faded(ACCENT, alpha));
        IconPainter::Paint(batch, Icon::Tick, box, Faded(DARK, alpha));
    } else {
        batch.AddRoundedOutline(box, radius, std::max(2.0f, side * 0.08f), Faded(BOX, alpha));
    }
}

void SceneRenderer::DrawFieldFrame(const InputField& field, const Rect& area, float alpha, float unitScale)
{
    auto* image = field.Object().GetComponent<Image>();
    float radius = image && image->shape == ImageShape::RoundedRect ? image->cornerRadius * unitScale : 0;
    // Four canvas pixels wide, but no thinner than 1.5 on the output: a scale of 0.25 would give
    // 1.
    batch.AddRoundedOutline(area, radius, std::max(1.5f, 4 * unitScale), Faded(ACCENT, alpha));
}

void SceneRenderer::DrawLine(const Item& item)
{
    const auto& line = static_cast<const LineRenderer&>(*item.source);
    batch.AddPolyline(item.points, item.lineWidth, ToSdl(line.color, item.alpha));
}

}
