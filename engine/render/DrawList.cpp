#include "engine/render/DrawList.h"

#include "engine/render/Fingerprint.h"

#include <cassert>

namespace Engine {

void DrawList::Clear()
{
    items.clear();
    commands.clear();
    points.clear();
    texts.clear();
}

DrawItem& DrawList::Begin(const Component& source, std::uint8_t part, const PixelRect& clip, const PixelRect& bounds, std::uint64_t state)
{
    assert(part < MAX_PARTS && "DrawList::Begin(): a component has at most MAX_PARTS parts");
    DrawItem& item = items.emplace_back();
    item.source = &source;
    item.part = part;
    item.clip = clip;
    item.bounds = Intersect(clip, bounds);
    item.state = Fingerprint().Add(state).Add(clip).Value();
    item.firstCommand = std::uint32_t(commands.size());
    return item;
}

DrawCommand& DrawList::Add(DrawOp op, Rgba color)
{
    assert(!items.empty() && "DrawList::Add(): a command needs an item");
    DrawCommand& command = commands.emplace_back();
    command.op = op;
    command.color = color;
    ++items.back().commandCount;
    return command;
}

void DrawList::AddRect(const Rect& rect, Rgba color) { Add(DrawOp::Rect, color).rect = rect; }

void DrawList::AddRoundedRect(const Rect& rect, float radius, Rgba color)
{
    DrawCommand& command = Add(DrawOp::RoundedRect, color);
    command.rect = rect;
    command.radius = radius;
}

void DrawList::AddEllipse(Vector2 centre, Vector2 radii, Rgba color)
{
    DrawCommand& command = Add(DrawOp::Ellipse, color);
    command.centre = centre;
    command.radii = radii;
}

void DrawList::AddPie(Vector2 centre, Vector2 radii, float fromTurn, float toTurn, Rgba color)
{
    DrawCommand& command = Add(DrawOp::Pie, color);
    command.centre = centre;
    command.radii = radii;
    command.from = fromTurn;
    command.to = toTurn;
}

void DrawList::AddArcBand(Vector2 centre, Vector2 outerRadii, Vector2 innerRadii, float fromTurn, float toTurn, Rgba color)
{
    DrawCommand& command = Add(DrawOp::ArcBand, color);
    command.centre = centre;
    command.radii = outerRadii;
    command.innerRadii = innerRadii;
    command.from = fromTurn;
    command.to = toTurn;
}

void DrawList::AddRectSweep(const Rect& rect, float fill, Rgba color)
{
    DrawCommand& command = Add(DrawOp::RectSweep, color);
    command.rect = rect;
    command.to = fill;
}

void DrawList::AddRoundedOutline(const Rect& rect, float radius, float thickness, Rgba color)
{
    DrawCommand& command = Add(DrawOp::RoundedOutline, color);
    command.rect = rect;
    command.radius = radius;
    command.thickness = thickness;
}

void DrawList::AddPolyline(std::span<const Vector2> linePoints, float width, Rgba color)
{
    DrawCommand& command = Add(DrawOp::Polyline, color);
    command.thickness = width;
    command.first = std::uint32_t(points.size());
    command.count = std::uint32_t(linePoints.size());
    points.insert(points.end(), linePoints.begin(), linePoints.end());
}

void DrawList::AddIcon(Icon icon, const Rect& rect, Rgba color)
{
    DrawCommand& command = Add(DrawOp::Icon, color);
    command.icon = icon;
    command.rect = rect;
}

void DrawList::AddText(const TextRun& run, Rgba color)
{
    DrawCommand& command = Add(DrawOp::Text, color);
    command.first = std::uint32_t(texts.size());
    texts.push_back(run);
}

void DrawList::PushClip(const PixelRect& clip) { Add(DrawOp::PushClip, {}).clip = clip; }

void DrawList::PopClip() { Add(DrawOp::PopClip, {}); }

void DrawList::Rotate(Vector2 centre, float degrees)
{
    DrawCommand& command = Add(DrawOp::Rotate, {});
    command.centre = centre;
    command.from = degrees;
}

void DrawList::Unrotate() { Add(DrawOp::Unrotate, {}); }

}
