#pragma once

#include "engine/render/PixelRect.h"
#include "engine/render/Rgba.h"
#include "engine/render/TextShaper.h"
#include "engine/scene/Math.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Engine {

class Component;
enum class Icon;

// What one drawing command does; the shapes are those of ShapeBatch, in output pixels.
enum class DrawOp : std::uint8_t {
    Rect,
    RoundedRect,
    Ellipse,
    Pie,
    ArcBand,
    RectSweep,
    RoundedOutline,
    Polyline,
    Icon,
    Text,
    // Draws the commands up to the matching PopClip only inside `clip` (within the item's clip);
    // none of them when the two do not meet.
    PushClip,
    PopClip,
    // Shapes up to Unrotate turn by `from` degrees clockwise around `centre`.
    Rotate,
    Unrotate
};

// One command; which fields count depends on the operation.
struct DrawCommand {
    DrawOp op = DrawOp::Rect;
    Rgba color;
    Icon icon {};
    Rect rect;
    Vector2 centre;
    Vector2 radii;
    Vector2 innerRadii;
    // Turns for arcs and sweeps (`from` the degrees of a rotation, `to` a sweep's fill).
    float from = 0;
    float to = 0;
    float radius = 0;
    float thickness = 0;
    PixelRect clip;
    // A polyline's points or a text run, in the list's stores.
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// A block of laid-out text drawn at `target`, tinted by the command's colour. The text is the
// component's own: a list is drawn in the frame that made it.
struct TextRun {
    TextKey key;
    PixelRect target;
};

// How a change of an image's fill amount alone changes its pixels, so that damage tracking can
// redraw only the part the fill swept.
struct FillSweep {
    enum class Kind : std::uint8_t {
        // Not an image with a fill: any change redraws the item.
        Off,
        // The fill does not show.
        Hidden,
        // A bar growing from the left; its end is `corner` pixels wide.
        Bar,
        // An arc clockwise from twelve o'clock around `area`'s centre, between the outer ellipse
        // and the inner one (`innerShare` of the radii; zero for a pie).
        Arc,
        // Anything else: the whole item.
        Whole
    };
    Kind kind = Kind::Off;
    Rect area;
    float corner = 0;
    float innerShare = 0;
};

// One widget's part of the frame's picture: its commands, where they may draw and a fingerprint
// of everything that decides their pixels. Items are matched from frame to frame by their source
// and part.
struct DrawItem {
    const Component* source = nullptr;
    std::uint8_t part = 0;
    PixelRect clip;
    // Every pixel the commands may touch, inside the clip.
    PixelRect bounds;
    std::uint64_t state = 0;
    // With a fill sweep: the fingerprint without the fill amount, and the fill amount.
    FillSweep sweep;
    std::uint64_t geometry = 0;
    float fill = 0;
    std::uint32_t firstCommand = 0;
    std::uint32_t commandCount = 0;
};

// The frame's drawing as backend-neutral commands grouped in items, in drawing order: widgets
// emit it (Component::Draw), damage tracking compares it with the last frame's, and a backend
// executes it (DrawPlayer). Commands go to the item begun last.
class DrawList {
public:
    // The most parts one component may draw as items of its own.
    static constexpr std::uint8_t MAX_PARTS = 8;

    void Clear();
    void swap(DrawList& other) noexcept
    {
        items.swap(other.items);
        commands.swap(other.commands);
        points.swap(other.points);
        texts.swap(other.texts);
    }

    // Starts an item: `bounds` is cut to the clip and the clip joins the fingerprint.
    DrawItem& Begin(const Component& source, std::uint8_t part, const PixelRect& clip, const PixelRect& bounds, std::uint64_t state);

    void AddRect(const Rect& rect, Rgba color);
    void AddRoundedRect(const Rect& rect, float radius, Rgba color);
    void AddEllipse(Vector2 centre, Vector2 radii, Rgba color);
    void AddPie(Vector2 centre, Vector2 radii, float fromTurn, float toTurn, Rgba color);
    void AddArcBand(Vector2 centre, Vector2 outerRadii, Vector2 innerRadii, float fromTurn, float toTurn, Rgba color);
    void AddRectSweep(const Rect& rect, float fill, Rgba color);
    void AddRoundedOutline(const Rect& rect, float radius, float thickness, Rgba color);
    void AddPolyline(std::span<const Vector2> points, float width, Rgba color);
    void AddIcon(Icon icon, const Rect& rect, Rgba color);
    void AddText(const TextRun& run, Rgba color);
    void PushClip(const PixelRect& clip);
    void PopClip();
    void Rotate(Vector2 centre, float degrees);
    void Unrotate();

    std::span<const DrawItem> Items() const { return items; }
    std::span<const DrawCommand> CommandsOf(const DrawItem& item) const { return { commands.data() + item.firstCommand, item.commandCount }; }
    std::span<const Vector2> PointsOf(const DrawCommand& command) const { return { points.data() + command.first, command.count }; }
    const TextRun& TextOf(const DrawCommand& command) const { return texts[command.first]; }

private:
    DrawCommand& Add(DrawOp op, Rgba color);

    std::vector<DrawItem> items;
    std::vector<DrawCommand> commands;
    std::vector<Vector2> points;
    std::vector<TextRun> texts;
};

}
