#pragma once

#include "engine/render/PixelRect.h"
#include "engine/render/Rgba.h"
#include "engine/scene/Math.h"

#include <span>
#include <vector>

namespace Engine {

// A corner of a triangle: its place in output pixels, its colour and a texture position (unused),
// laid out as SDL_Vertex is, so that a backend can hand the batch on as it is.
struct ShapeVertex {
    Vector2 position;
    Rgba color;
    Vector2 texCoord;
};

// Collects filled shapes in output pixels, in order, for a backend to draw. For a GPU they are
// triangles, every outline with a one-pixel fringe that fades to transparent, so edges look smooth
// without multisampling; for a renderer of pixels they are covered exactly here (see
// SetSoftwareRenderer). Angles are turns (0..1) clockwise from twelve o'clock.
class ShapeBatch {
public:
    static constexpr float FRINGE = 1.0f;

    bool Empty() const { return indices.empty() && rects.empty(); }
    std::size_t VertexCount() const { return vertices.size(); }
    std::size_t SpanCount() const { return rects.size(); }
    void Clear();

    // What was collected, in the order it was added: runs of triangles (indices into the
    // vertices) and runs of rectangles of one colour. Finish closes the last run first.
    struct Segment {
        bool spans = false;
        std::size_t begin = 0;
        std::size_t end = 0;
        Rgba color {};
    };
    void Finish() { CloseTriangleSegment(); }
    const std::vector<Segment>& Segments() const { return segments; }
    const std::vector<ShapeVertex>& Vertices() const { return vertices; }
    const std::vector<int>& Indices() const { return indices; }
    const std::vector<PixelRect>& Spans() const { return rects; }

    // A software renderer (SDL's, or the runtime's PixelCanvas) would cut vertex positions down
    // to whole pixels, which shows as facets. For it, shapes are instead covered exactly here,
    // pixel by pixel, and drawn as rectangles: runs of full pixels, and edge pixels grouped by
    // their share of coverage.
    void SetSoftwareRenderer(bool software) { rasterizes = software; }
    // The part of the output that is drawn; covering stops at its edges.
    void SetClip(const PixelRect& clip) { clipRect = clip; }

    // Shapes added from now on are turned by `degrees` (clockwise) around `centre`.
    void SetRotation(Vector2 centre, float degrees);
    void ResetRotation() { rotated = false; }

    void AddRect(const Rect& rect, Rgba color);
    void AddRoundedRect(const Rect& rect, float radius, Rgba color);
    void AddEllipse(Vector2 centre, Vector2 radii, Rgba color);
    // A pie slice of the ellipse from `fromTurn` to `toTurn`.
    void AddPie(Vector2 centre, Vector2 radii, float fromTurn, float toTurn, Rgba color);
    // A band between two ellipses from `fromTurn` to `toTurn`; a whole turn gives a closed ring.
    void AddArcBand(Vector2 centre, Vector2 outerRadii, Vector2 innerRadii, float fromTurn, float toTurn, Rgba color);
    // The share `fill` (0..1) of a rectangle swept clockwise from twelve o'clock around its centre.
    void AddRectSweep(const Rect& rect, float fill, Rgba color);
    // The border of a rounded rectangle, `thickness` pixels wide, inside the rectangle.
    void AddRoundedOutline(const Rect& rect, float radius, float thickness, Rgba color);
    // A line of `width` pixels through the points, with mitred joins.
    void AddPolyline(std::span<const Vector2> points, float width, Rgba color, bool roundCaps = false);
    void AddConvexPolygon(std::span<const Vector2> outline, Rgba color);
    // A polygon every point of which can be seen from `centre` (a star, a heart, a pie).
    void AddStarPolygon(Vector2 centre, std::span<const Vector2> outline, Rgba color);

    // The number of straight segments for a whole turn of a circle of `radius` pixels.
    static int CircleSegments(float radius);
    // The points of an ellipse arc, both ends included.
    static void AppendArc(std::vector<Vector2>& out, Vector2 centre, Vector2 radii, float fromTurn, float toTurn);
    // The turns of an arc's points on a circle of `radius`: the two ends, and between them those
    // of the whole circle's CircleSegments points that fall inside.
    static std::vector<float> ArcTurns(float radius, float fromTurn, float toTurn);
    static Vector2 OnEllipse(Vector2 centre, Vector2 radii, float turn);

private:
    int AddVertex(Vector2 point, Rgba color);
    Vector2 Placed(Vector2 point) const;
    // Covers the inside of closed outlines (non-zero winding: a hole runs the other way) with
    // rectangles, edges anti-aliased.
    void FillCoverage(std::initializer_list<std::span<const Vector2>> loops, Rgba color);
    void CloseTriangleSegment();
    // A fringe around a closed outline: outward, or inward for the edge of a hole.
    void AddFringe(std::span<const Vector2> loop, Rgba color, bool hole);
    // Triangles between two point rows of equal length.
    void AddStrip(std::span<const Vector2> first, std::span<const Vector2> second, Rgba color, bool closed);
    static std::vector<Vector2> Cleaned(std::span<const Vector2> points, bool closed);

    std::vector<ShapeVertex> vertices;
    std::vector<int> indices;
    std::vector<PixelRect> rects;
    std::vector<Segment> segments;
    std::size_t segmentedIndices = 0;
    std::vector<float> partial;
    std::vector<float> runningDelta;
    std::vector<char> marked;
    bool rasterizes = false;
    PixelRect clipRect { -(1 << 20), -(1 << 20), 1 << 21, 1 << 21 };
    bool rotated = false;
    Vector2 rotationCentre;
    float rotationSin = 0;
    float rotationCos = 1;
};

}
