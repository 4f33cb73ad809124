/*
 * Draws icons as vector shapes collected in a ShapeBatch. Paint wraps the target rectangle in an
 * IconFrame and picks the function for the icon, which places its shapes in a unit square with (0,
 * 0) at the top left and (1, 1) at the bottom right. IconFrame scales positions, lengths and radii
 * by the same side, so a design keeps its proportions at any size. Angles are in turns, running
 * clockwise from the top, so 0.25 points right.
 */
#include "engine/render/IconPainter.h"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace Engine {

namespace {

// Maps the unit square of an icon's design onto its square on the output.
class IconFrame {
public:
    IconFrame(ShapeBatch& batch, const Rect& rect, Rgba color)
        : batch(batch)
        , color(color)
    {
        // The shorter side gives a centred square: a 100 x 40 rectangle at (0, 0) has side 40 and
        // origin (30, 0).
        side = std::min(rect.width, rect.height);
        origin = { rect.x + (rect.width - side) / 2, rect.y + (rect.height - side) / 2 };
    }

    Vector2 At(float x, float y) const { return { origin.x + x * side, origin.y + y * side }; }
    float Length(float units) const { return units * side; }

    // The points must form a convex outline; one with notches goes through Star instead.
    void Polygon(std::initializer_list<Vector2> unitPoints)
    {
        std::vector<Vector2> points;
        for (Vector2 p : unitPoints)
            points.push_back(At(p.x, p.y));
        batch.AddConvexPolygon(points, color);
    }
    // The width is in design units like the points. Flat ends suit strokes that continue another
    // shape.
    void Line(std::initializer_list<Vector2> unitPoints, float width, bool roundCaps = true)
    {
        std::vector<Vector2> points;
        for (Vector2 p : unitPoints)
            points.push_back(At(p.x, p.y));
        batch.AddPolyline(points, Length(width), color, roundCaps);
    }
    // Takes two opposite corners and turns them into the position and size the batch expects.
    void Box(float x0, float y0, float x1, float y1, float radius)
    {
        batch.AddRoundedRect({ At(x0, y0).x, At(x0, y0).y, Length(x1 - x0), Length(y1 - y0) }, Length(radius), color);
    }
    void Disc(float x, float y, float radius) { batch.AddEllipse(At(x, y), { Length(radius), Length(radius) }, color); }
    // The radius is that of the band's middle: 0.19 with width 0.09 covers 0.145 to 0.235.
    void Arc(float x, float y, float radius, float width, float fromTurn, float toTurn)
    {
        float outer = Length(radius + width / 2), inner = Length(radius - width / 2);
        batch.AddArcBand(At(x, y), { outer, outer }, { inner, inner }, fromTurn, toTurn, color);
    }
    // The upper half of an ellipse: 0.75 to 1.25 turns runs from the left over the top to the
    // right, and (x, y) is the middle of the flat lower edge.
    void HalfEllipse(float x, float y, float radiusX, float radiusY)
    {
        batch.AddPie(At(x, y), { Length(radiusX), Length(radiusY) }, 0.75f, 1.25f, color);
    }
    // The outline may have notches, but each of its points must be reachable from the centre in a
    // straight line inside the shape.
    void Star(Vector2 centre, const std::vector<Vector2>& unitOutline)
    {
        std::vector<Vector2> points;
        for (Vector2 p : unitOutline)
            points.push_back(At(p.x, p.y));
        batch.AddStarPolygon(At(centre.x, centre.y), points, color);
    }

    // Public for Gust, which scales its points itself and adds the stroke to the batch directly.
    ShapeBatch& batch;
    Rgba color;

private:
    Vector2 origin;
    float side = 0;
};

constexpr float PI = std::numbers::pi_v<float>;

void Play(IconFrame& f) { f.Polygon({ { 0.32f, 0.2f }, { 0.82f, 0.5f }, { 0.32f, 0.8f } }); }

void Pause(IconFrame& f)
{
    f.Box(0.27f, 0.2f, 0.43f, 0.8f, 0.04f);
    f.Box(0.57f, 0.2f, 0.73f, 0.8f, 0.04f);
}

void Lock(IconFrame& f)
{
    f.Box(0.2f, 0.44f, 0.8f, 0.88f, 0.07f);
    f.Arc(0.5f, 0.36f, 0.19f, 0.09f, 0.75f, 1.25f);
    // The legs stand at 0.5 - 0.19 and 0.5 + 0.19, right under the arc's ends, and reach 0.46,
    // past the body's top edge at 0.44, so no gap shows.
    f.Line({ { 0.31f, 0.36f }, { 0.31f, 0.46f } }, 0.09f, false);
    f.Line({ { 0.69f, 0.36f }, { 0.69f, 0.46f } }, 0.09f, false);
}

void Tick(IconFrame& f) { f.Line({ { 0.2f, 0.52f }, { 0.41f, 0.73f }, { 0.8f, 0.3f } }, 0.11f); }

void Star(IconFrame& f)
{
    std::vector<Vector2> outline;
    for (int i = 0; i < 10; ++i) {
        float turn = float(i) / 10;
        // Even points are tips and odd ones notches. The first lies at (0.5, 0.12), so a tip
        // points straight up.
        float radius = i % 2 == 0 ? 0.42f : 0.18f;
        outline.push_back({ 0.5f + std::sin(turn * 2 * PI) * radius, 0.54f - std::cos(turn * 2 * PI) * radius });
    }
    f.Star({ 0.5f, 0.54f }, outline);
}

void Heart(IconFrame& f)
{
    std::vector<Vector2> outline;
    // Stops before a full turn, since the 65th point would repeat the first.
    for (int i = 0; i < 64; ++i) {
        float t = float(i) / 64 * 2 * PI;
        float x = 16 * std::pow(std::sin(t), 3.0f);
        float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        // The curve's y points up, so it is subtracted. At t = 0 y is 5, which puts the notch at
        // about 0.33; at half a turn it is -17, which puts the lower tip at about 0.94.
        outline.push_back({ 0.5f + x / 36, 0.47f - y / 36 });
    }
    f.Star({ 0.5f, 0.5f }, outline);
}

void Close(IconFrame& f)
{
    f.Line({ { 0.25f, 0.25f }, { 0.75f, 0.75f } }, 0.11f);
    f.Line({ { 0.75f, 0.25f }, { 0.25f, 0.75f } }, 0.11f);
}

void Speaker(IconFrame& f)
{
    f.Box(0.12f, 0.38f, 0.3f, 0.62f, 0.02f);
    // Starts at 0.28, inside the box that ends at 0.3, so that the two join without a seam.
    f.Polygon({ { 0.28f, 0.38f }, { 0.5f, 0.2f }, { 0.5f, 0.8f }, { 0.28f, 0.62f } });
    // Both arcs are centred on a quarter turn and so open to the right.
    f.Arc(0.5f, 0.5f, 0.15f, 0.07f, 0.15f, 0.35f);
    f.Arc(0.5f, 0.5f, 0.29f, 0.07f, 0.13f, 0.37f);
}

void Book(IconFrame& f)
{
    f.Polygon({ { 0.1f, 0.24f }, { 0.47f, 0.3f }, { 0.47f, 0.84f }, { 0.1f, 0.78f } });
    f.Polygon({ { 0.53f, 0.3f }, { 0.9f, 0.24f }, { 0.9f, 0.78f }, { 0.53f, 0.84f } });
}

// The three bars share their lower edge at 0.8; the last box is a separate base line under them.
void Chart(IconFrame& f)
{
    f.Box(0.17f, 0.48f, 0.33f, 0.8f, 0.03f);
    f.Box(0.42f, 0.22f, 0.58f, 0.8f, 0.03f);
    f.Box(0.67f, 0.38f, 0.83f, 0.8f, 0.03f);
    f.Box(0.1f, 0.83f, 0.9f, 0.89f, 0.03f);
}

// Two figures, each a disc over a half ellipse. Their bodies overlap between 0.5 and 0.67 and
// share one colour, so they merge into one silhouette.
void Users(IconFrame& f)
{
    f.Disc(0.68f, 0.3f, 0.11f);
    f.HalfEllipse(0.7f, 0.8f, 0.2f, 0.3f);
    f.Disc(0.4f, 0.36f, 0.14f);
    f.HalfEllipse(0.4f, 0.86f, 0.27f, 0.33f);
}

void Gear(IconFrame& f)
{
    f.Arc(0.5f, 0.5f, 0.24f, 0.16f, 0, 1);
    for (int i = 0; i < 8; ++i) {
        float angle = float(i) / 8 * 2 * PI;
        // `along` points outwards from the centre and `across` at a right angle to it: for i = 0
        // they are (0, -1), up, and (1, 0), right.
        Vector2 along { std::sin(angle), -std::cos(angle) }, across { -along.y, along.x };
        auto at = [&](float radius, float side) {
            return Vector2 { 0.5f + along.x * radius + across.x * side, 0.5f + along.y * radius + across.y * side };
        };
        // The ring covers radii 0.16 to 0.32, so a tooth starting at 0.28 is rooted in it. It
        // narrows from 0.14 to 0.11 at its outer end.
        f.Polygon({ at(0.28f, -0.07f), at(0.43f, -0.055f), at(0.43f, 0.055f), at(0.28f, 0.07f) });
    }
}

// A gust: a straight stroke that runs on into a curl of three quarters of a turn.
void Gust(IconFrame& f, float fromX, float y, float curlX, float radius, bool curlUp)
{
    std::vector<Vector2> points { f.At(fromX, y) };
    // Curling up, the stroke runs along the bottom of the curl's circle, else along its top.
    Vector2 centre { curlX, curlUp ? y - radius : y + radius };
    // The curl begins where the straight part meets the circle, at its bottom (0.5) or top (0),
    // and turns so that the stroke keeps running right. Both kinds end at the circle's left: 0.5 -
    // 0.75 is -0.25, the same place as 0.75.
    float fromTurn = curlUp ? 0.5f : 0.0f, direction = curlUp ? -1.0f : 1.0f;
    for (int i = 0; i <= 16; ++i) {
        // Worked out in design units and then mapped by At. Point 0 is (curlX, y), which makes the
        // stretch from fromX level.
        Vector2 unit = ShapeBatch::OnEllipse(centre, { radius, radius }, fromTurn + direction * 0.75f * float(i) / 16);
        points.push_back(f.At(unit.x, unit.y));
    }
    f.batch.AddPolyline(points, f.Length(0.075f), f.color, true);
}

void Wind(IconFrame& f)
{
    Gust(f, 0.1f, 0.4f, 0.64f, 0.12f, true);
    Gust(f, 0.1f, 0.58f, 0.76f, 0.1f, false);
    f.Line({ { 0.1f, 0.74f }, { 0.44f, 0.74f } }, 0.075f);
}

void Back(IconFrame& f) { f.Line({ { 0.62f, 0.2f }, { 0.32f, 0.5f }, { 0.62f, 0.8f } }, 0.11f); }

}

void IconPainter::Paint(ShapeBatch& batch, Icon icon, const Rect& rect, Rgba color)
{
    // An empty rectangle or a fully transparent colour adds nothing to the batch.
    if (rect.width <= 0 || rect.height <= 0 || color.a == 0)
        return;
    IconFrame frame(batch, rect, color);
    switch (icon) {
    case Icon::None:
        return;
    case Icon::Play:
        return Play(frame);
    case Icon::Pause:
        return Pause(frame);
    case Icon::Lock:
        return Lock(frame);
    case Icon::Tick:
        return Tick(frame);
    case Icon::Star:
        return Star(frame);
    case Icon::Heart:
        return Heart(frame);
    case Icon::Close:
        return Close(frame);
    case Icon::Speaker:
        return Speaker(frame);
    case Icon::Book:
        return Book(frame);
    case Icon::Chart:
        return Chart(frame);
    case Icon::Users:
        return Users(frame);
    case Icon::Gear:
        return Gear(frame);
    case Icon::Wind:
        return Wind(frame);
    case Icon::Back:
        return Back(frame);
    }
}

}
