/*
 * Turns shapes into triangles or, when `rasterizes` is set, into rectangles of covered pixels. The
 * Add methods build outlines from points and arcs; these go either to FillCoverage, which measures
 * how much of each pixel lies inside, or into vertices and indices with a fringe that fades out at
 * the edge. Segments keep the order of both kinds, so triangles still pending are closed into a
 * segment before spans follow. Points pass through Placed on their way in, so a rotation has to be
 * set before the shapes it turns.
 */
#include "engine/render/ShapeBatch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {

namespace {

constexpr float TAU = 2 * std::numbers::pi_v<float>;

float Length(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }

Vector2 Normalized(Vector2 v)
{
    // A vector of almost no length gives zero instead of a division by a tiny number.
    float length = Length(v);
    return length > 1e-6f ? v * (1 / length) : Vector2 { 0, 0 };
}

// The unit normal on the right of a direction (y grows downwards).
Vector2 NormalOf(Vector2 direction)
{
    // Rightwards (1, 0) gives (0, -1), which is up on the screen.
    Vector2 unit = Normalized(direction);
    return { unit.y, -unit.x };
}

// The shoelace formula. With y downwards a loop that runs clockwise on the screen is positive:
// (0,0), (2,0), (2,1), (0,1) gives 2.
float SignedArea(std::span<const Vector2> loop)
{
    float area = 0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        Vector2 a = loop[i], b = loop[(i + 1) % loop.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2;
}

// The offset direction at a corner between two edge normals, lengthened so that the offset line
// keeps its distance from both edges (a mitre), within a limit for sharp corners.
Vector2 Mitre(Vector2 before, Vector2 after)
{
    Vector2 sum = before + after;
    // Opposite normals, where a path doubles back on itself, cancel out and have no direction
    // between them.
    if (Length(sum) < 1e-4f)
        return before;
    Vector2 direction = Normalized(sum);
    // The dot product is the cosine of half the angle between the normals. At a right angle it is
    // 0.707 and the offset 1.414 long; the floor of 0.25 limits it to 4.
    return direction * (1 / std::max(Dot(direction, before), 0.25f));
}

// Keeps the channels, so that a fringe fades in alpha alone and does not darken on its way out.
Rgba Transparent(Rgba color) { return { color.r, color.g, color.b, 0 }; }

}

void ShapeBatch::Clear()
{
    vertices.clear();
    indices.clear();
    rects.clear();
    segments.clear();
    // Has to return to zero with the indices, or the next triangles would seem to be in a segment
    // already. The rotation is left as it was set.
    segmentedIndices = 0;
}

// Makes one segment of the indices added since the last call, and none when there are no new ones.
// Its colour stays empty because the vertices carry their own.
void ShapeBatch::CloseTriangleSegment()
{
    if (indices.size() > segmentedIndices)
        segments.push_back({ false, segmentedIndices, indices.size(), {} });
    segmentedIndices = indices.size();
}

Vector2 ShapeBatch::Placed(Vector2 point) const
{
    if (rotated) {
        Vector2 local = point - rotationCentre;
        // With y downwards, positive angles turn clockwise: at 90 degrees the local point (1, 0)
        // goes to (0, 1), below the centre.
        point = rotationCentre + Vector2 { local.x * rotationCos - local.y * rotationSin, local.x * rotationSin + local.y * rotationCos };
    }
    return point;
}

// Fills the loops together by the non-zero winding rule, so a hole has to run against its outer
// loop. Edges are sampled row by row, each row becomes runs of equal coverage level, and a run
// matching the one above it makes that rectangle taller. At the end each level in use becomes one
// segment of spans.
void ShapeBatch::FillCoverage(std::initializer_list<std::span<const Vector2>> loops, Rgba color)
{
    if (color.a == 0)
        return;
    struct Edge {
        float x0, y0, x1, y1;
        int direction;
    };
    std::vector<Edge> edges;
    float top = 1e30f, bottom = -1e30f, left = 1e30f, right = -1e30f;
    for (auto loop : loops) {
        for (std::size_t i = 0; i < loop.size(); ++i) {
            Vector2 a = Placed(loop[i]), b = Placed(loop[(i + 1) % loop.size()]);
            left = std::min({ left, a.x, b.x });
            right = std::max({ right, a.x, b.x });
            // A horizontal edge crosses no sampling line, but its ends have already widened the
            // box.
            if (a.y == b.y)
                continue;
            // Edges are stored from top to bottom; the direction remembers whether the outline ran
            // down (1) or up (-1), which the winding count needs.
            edges.push_back(a.y < b.y ? Edge { a.x, a.y, b.x, b.y, 1 } : Edge { b.x, b.y, a.x, a.y, -1 });
            top = std::min(top, std::min(a.y, b.y));
            bottom = std::max(bottom, std::max(a.y, b.y));
        }
    }
    // Only the part inside the clip (and a pixel around it) is covered.
    left = std::max(left, float(clipRect.x - 1));
    right = std::min(right, float(clipRect.x + clipRect.w + 1));
    float firstRow = std::max(std::floor(top), float(clipRect.y)), endRow = std::min(std::ceil(bottom), float(clipRect.y + clipRect.h));
    if (edges.empty() || !(right > left) || !(endRow > firstRow))
        return;
    // Sorted by upper end, so that `next` can pass through them once as the rows go down.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

    // Each pixel row is sampled along SUBROWS lines; along a line the covered intervals count
    // exactly. Coverage builds up in `partial` (edge pixels) and `runningDelta` (the steps of
    // the runs of whole pixels between them).
    constexpr int SUBROWS = 16;
    constexpr int LEVELS = 64;
    int origin = int(std::floor(left));
    // A shape from 3.4 to 7.2 has origin 3 and 7 columns, two more than the five pixels it
    // touches, which leaves room for the step that ends a run.
    int width = int(std::ceil(right)) - origin + 2;
    partial.assign(std::size_t(width) + 1, 0);
    runningDelta.assign(std::size_t(width) + 1, 0);

    CloseTriangleSegment();
    std::vector<std::vector<PixelRect>> levels(LEVELS);
    struct Open {
        int level;
        std::size_t index;
    };
    // `open` names the rectangles that reach down to the previous row, `reaching` those that reach
    // the current one. They hold indices because the lists may move their storage when they grow.
    std::vector<Open> open, reaching;
    // Adds a row to the rectangle directly above when level, left edge and width agree, and starts
    // a new one otherwise. A fully covered box 10 wide and 20 high ends as one rectangle.
    auto emit = [&](int level, int x, int row, int length) {
        auto& list = levels[std::size_t(level)];
        for (const Open& candidate : open) {
            PixelRect& above = levels[std::size_t(candidate.level)][candidate.index];
            if (candidate.level == level && above.x == x && above.w == length && above.y + above.h == row) {
                ++above.h;
                reaching.push_back(candidate);
                return;
            }
        }
        list.push_back({ x, row, length, 1 });
        reaching.push_back({ level, list.size() - 1 });
    };

    std::vector<std::size_t> active;
    std::vector<std::pair<float, int>> crossings;
    // The pixels of the row where coverage may change: everything between them is a run.
    std::vector<int> marks;
    marked.assign(std::size_t(width) + 1, 0);
    // Notes each changed column once, so that a row costs by its edges rather than its width, and
    // clearing it visits just those columns.
    auto touch = [&](int x, float* array, float amount) {
        array[x] += amount;
        if (!marked[std::size_t(x)]) {
            marked[std::size_t(x)] = 1;
            marks.push_back(x);
        }
    };
    // Pixels of one level next to each other become one rectangle.
    struct Run {
        int level = 0;
        int start = 0;
        int length = 0;
    } run;
    int currentRow = 0;
    auto flushRun = [&] {
        // Runs of level 0 are dropped: they would paint nothing.
        if (run.length > 0 && run.level > 0)
            emit(run.level, origin + run.start, currentRow, run.length);
        run.length = 0;
    };
    auto addRun = [&](int level, int start, int length) {
        if (length <= 0)
            return;
        if (run.length > 0 && run.level == level && run.start + run.length == start) {
            run.length += length;
            return;
        }
        flushRun();
        run = { level, start, length };
    };
    // Rounds to the nearest of the levels 0 to 63: a coverage of 0.5 gives 32, and one under about
    // 0.008 gives 0.
    auto levelOf = [](float coverage) { return int(std::clamp(coverage, 0.0f, 1.0f) * float(LEVELS - 1) + 0.5f); };

    std::size_t next = 0;
    const float weight = 1.0f / SUBROWS;
    // Takes in the edges that start at or above `y` and drops those that have ended. `y` has to
    // grow from call to call, because `next` does not step back.
    auto updateActive = [&](float y) {
        while (next < edges.size() && edges[next].y0 <= y)
            active.push_back(next++);
        std::erase_if(active, [&](std::size_t i) { return edges[i].y1 <= y; });
    };
    // Adds the intervals inside the outlines along the line at `y`, each counting `share`.
    auto sample = [&](float y, float share) {
        crossings.clear();
        for (std::size_t i : active) {
            const Edge& edge = edges[i];
            if (y < edge.y0)
                continue;
            // Where the edge meets the line, by linear interpolation. Horizontal edges were left
            // out, so the divisor is not zero.
            crossings.push_back({ edge.x0 + (edge.x1 - edge.x0) * (y - edge.y0) / (edge.y1 - edge.y0), edge.direction });
        }
        std::sort(crossings.begin(), crossings.end());
        // An interval opens when the count leaves zero and closes when it returns. A line through
        // a ring counts 1, 0, 1, 0, which gives two intervals with the hole between them.
        int winding = 0;
        float start = 0;
        for (auto [x, direction] : crossings) {
            int before = winding;
            winding += direction;
            if (before == 0 && winding != 0)
                start = x;
            if (before == 0 || winding != 0)
                continue;
            // What lies beyond the working columns is pulled to their ends; an interval wholly
            // outside shrinks to nothing and is skipped.
            float from = std::clamp(start - float(origin), 0.0f, float(width - 1));
            float to = std::clamp(x - float(origin), 0.0f, float(width - 1));
            if (to <= from)
                continue;
            int first = int(from), last = int(to);
            if (first == last) {
                touch(first, partial.data(), (to - from) * share);
                continue;
            }
            // An interval from 2.25 to 5.5 with share 1 puts 0.75 in column 2, a step of +1 at 3,
            // a step of -1 at 5 and 0.5 in column 5. The running sum then covers columns 3 and 4
            // fully.
            touch(first, partial.data(), (float(first + 1) - from) * share);
            touch(first + 1, runningDelta.data(), share);
            touch(last, runningDelta.data(), -share);
            touch(last, partial.data(), (to - float(last)) * share);
        }
    };
    // A row crossed only by vertical edges that run through all of it is the same on every line.
    auto uniform = [&](int row) {
        // An edge that has yet to start within this row would make its lines differ.
        if (next < edges.size() && edges[next].y0 < float(row + 1))
            return false;
        return std::all_of(active.begin(), active.end(), [&](std::size_t i) {
            const Edge& edge = edges[i];
            return edge.x0 == edge.x1 && edge.y0 <= float(row) && edge.y1 >= float(row + 1);
        });
    };

    for (int row = int(firstRow); row < int(endRow); ++row) {
        marks.clear();
        updateActive(float(row) + 0.5f * weight);
        if (uniform(row)) {
            // One line with the full share stands for all sixteen.
            sample(float(row) + 0.5f, 1);
        } else {
            for (int sub = 0; sub < SUBROWS; ++sub) {
                float y = float(row) + (float(sub) + 0.5f) * weight;
                updateActive(y);
                sample(y, weight);
            }
        }
        if (marks.empty()) {
            // Nothing may be joined across an empty row.
            open.clear();
            continue;
        }
        // The steps are summed from left to right, so the columns have to be in order.
        std::sort(marks.begin(), marks.end());
        reaching.clear();
        currentRow = row;
        run = {};
        float running = 0;
        int cursor = marks.front();
        for (int x : marks) {
            // Between two marks the coverage is the running sum alone. The marked pixel then takes
            // its own step and its partial share.
            addRun(levelOf(running), cursor, x - cursor);
            running += runningDelta[std::size_t(x)];
            addRun(levelOf(partial[std::size_t(x)] + running), x, 1);
            // The arrays go back to zero here, ready for the next row without a full clear.
            partial[std::size_t(x)] = 0;
            runningDelta[std::size_t(x)] = 0;
            marked[std::size_t(x)] = 0;
            cursor = x + 1;
        }
        flushRun();
        std::swap(open, reaching);
    }
    // Whole pixels first, then the edge pixels, one colour for each share of coverage.
    for (int level = LEVELS - 1; level > 0; --level) {
        auto& list = levels[std::size_t(level)];
        if (list.empty())
            continue;
        std::size_t begin = rects.size();
        rects.insert(rects.end(), list.begin(), list.end());
        Rgba shade = color;
        // An alpha of 200 at level 32 becomes 102. Each pixel lies in one rectangle of the fill,
        // so it is blended once.
        shade.a = std::uint8_t(std::lround(float(color.a) * float(level) / float(LEVELS - 1)));
        segments.push_back({ true, begin, rects.size(), shade });
    }
}

void ShapeBatch::SetRotation(Vector2 centre, float degrees)
{
    float radians = degrees * std::numbers::pi_v<float> / 180;
    // At zero degrees Placed returns points unchanged, free of rounding.
    rotated = degrees != 0;
    rotationCentre = centre;
    rotationSin = std::sin(radians);
    rotationCos = std::cos(radians);
}

int ShapeBatch::AddVertex(Vector2 point, Rgba color)
{
    Vector2 placed = Placed(point);
    vertices.push_back(ShapeVertex { placed, color, { 0, 0 } });
    return int(vertices.size()) - 1;
}

// Drops points within a thousandth of the last one kept and, in a closed loop, trailing points
// that meet the first. Edges without length have no normal and would spoil the mitres.
std::vector<Vector2> ShapeBatch::Cleaned(std::span<const Vector2> points, bool closed)
{
    std::vector<Vector2> out;
    out.reserve(points.size());
    for (Vector2 point : points) {
        if (out.empty() || Length(point - out.back()) > 1e-3f)
            out.push_back(point);
    }
    while (closed && out.size() > 1 && Length(out.front() - out.back()) <= 1e-3f)
        out.pop_back();
    return out;
}

// Lays a ring around a loop: each point gives a vertex in full colour and a transparent one FRINGE
// further out, joined by quads. Nothing is needed when rasterizing, as the coverage already
// softens the edges.
void ShapeBatch::AddFringe(std::span<const Vector2> rawLoop, Rgba color, bool hole)
{
    if (rasterizes)
        return;
    std::vector<Vector2> loop = Cleaned(rawLoop, true);
    std::size_t count = loop.size();
    if (count < 3 || color.a == 0)
        return;
    // NormalOf points outwards on a loop of positive area; the sign makes up for the other
    // direction. For a hole it is turned round, so that the fade runs into the hole.
    float sign = SignedArea(loop) >= 0 ? 1.0f : -1.0f;
    if (hole)
        sign = -sign;
    int first = int(vertices.size());
    for (std::size_t i = 0; i < count; ++i) {
        Vector2 previous = loop[(i + count - 1) % count], point = loop[i], next = loop[(i + 1) % count];
        Vector2 offset = Mitre(NormalOf(point - previous) * sign, NormalOf(next - point) * sign);
        AddVertex(point, color);
        AddVertex(point + offset * FRINGE, Transparent(color));
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Vertices alternate between inner and outer, so point i owns first + 2i and the one after
        // it.
        int inner = first + int(2 * i), outer = inner + 1;
        int nextInner = first + int(2 * ((i + 1) % count)), nextOuter = nextInner + 1;
        indices.insert(indices.end(), { inner, nextInner, nextOuter, inner, nextOuter, outer });
    }
}

// Fills the band between two rows of points matched by position; the shorter row decides how many
// pairs count.
void ShapeBatch::AddStrip(std::span<const Vector2> first, std::span<const Vector2> second, Rgba color, bool closed)
{
    std::size_t count = std::min(first.size(), second.size());
    if (count < 2)
        return;
    if (rasterizes) {
        // The second row runs backwards: around a closed strip it is the edge of the hole.
        std::vector<Vector2> back(second.rbegin(), second.rend());
        // Closed, the two rows are separate loops in opposite directions, which leaves the hole
        // empty. Open, they form one loop, out along the first row and back along the second.
        if (closed) {
            FillCoverage({ first, back }, color);
        } else {
            std::vector<Vector2> loop(first.begin(), first.end());
            loop.insert(loop.end(), back.begin(), back.end());
            FillCoverage({ loop }, color);
        }
        return;
    }
    int base = int(vertices.size());
    for (std::size_t i = 0; i < count; ++i) {
        AddVertex(first[i], color);
        AddVertex(second[i], color);
    }
    // A closed strip has one more quad, from the last pair to the first: four pairs give four
    // quads instead of three.
    std::size_t quads = closed ? count : count - 1;
    for (std::size_t i = 0; i < quads; ++i) {
        int a = base + int(2 * i), b = a + 1;
        int c = base + int(2 * ((i + 1) % count)), d = c + 1;
        indices.insert(indices.end(), { a, c, d, a, d, b });
    }
}

int ShapeBatch::CircleSegments(float radius)
{
    if (radius <= 0)
        return 12;
    // The step keeps each chord within a quarter of a pixel of the circle: a radius of 50 gives a
    // step of about 0.1 and 63 segments. The minimum keeps the argument of acos from going below
    // zero.
    float step = std::acos(1 - std::min(0.25f / radius, 1.0f));
    return std::clamp(int(std::ceil(TAU / step)), 12, 256);
}

// Turn 0 is the top and turns grow clockwise on the screen: 0.25 is the rightmost point.
Vector2 ShapeBatch::OnEllipse(Vector2 centre, Vector2 radii, float turn)
{
    float angle = turn * TAU;
    return { centre.x + std::sin(angle) * radii.x, centre.y - std::cos(angle) * radii.y };
}

std::vector<float> ShapeBatch::ArcTurns(float radius, float fromTurn, float toTurn)
{
    // The points between the ends sit where those of the whole circle do, so that an arc that
    // grows changes only near its end: a ring filling frame by frame redraws a sliver.
    int whole = CircleSegments(radius);
    float low = std::min(fromTurn, toTurn), high = std::max(fromTurn, toTurn);
    std::vector<float> turns { low };
    // Grid points closer to an end than this would make needlessly short segments.
    float gap = 0.25f / float(whole);
    // With 12 segments, an arc from 0 to 0.3 gets 0, 0.083, 0.167, 0.25 and 0.3. Ending at 0.26 it
    // loses the point at 0.25, which is nearer to the end than the gap of 0.021.
    for (long k = long(std::floor(low * float(whole))) + 1; float(k) < high * float(whole); ++k) {
        float turn = float(k) / float(whole);
        if (turn - low > gap && high - turn > gap)
            turns.push_back(turn);
    }
    turns.push_back(high);
    // The points were gathered upwards, so an arc that runs backwards is turned round.
    if (toTurn < fromTurn)
        std::reverse(turns.begin(), turns.end());
    return turns;
}

void ShapeBatch::AppendArc(std::vector<Vector2>& out, Vector2 centre, Vector2 radii, float fromTurn, float toTurn)
{
    for (float turn : ArcTurns(std::max(radii.x, radii.y), fromTurn, toTurn))
        out.push_back(OnEllipse(centre, radii, turn));
}

// Fans triangles out from the first point, which holds for convex outlines; others need
// AddStarPolygon. An outline of n points gives n - 2 triangles.
void ShapeBatch::AddConvexPolygon(std::span<const Vector2> rawOutline, Rgba color)
{
    std::vector<Vector2> outline = Cleaned(rawOutline, true);
    if (outline.size() < 3 || color.a == 0)
        return;
    if (rasterizes) {
        FillCoverage({ outline }, color);
    } else {
        int base = int(vertices.size());
        for (Vector2 point : outline)
            AddVertex(point, color);
        for (int i = 1; i + 1 < int(outline.size()); ++i)
            indices.insert(indices.end(), { base, base + i, base + i + 1 });
    }
    AddFringe(outline, color, false);
}

// Fans out from `centre`, so the outline may be concave as long as each of its points can be seen
// from there. The centre may itself be an outline point, as in a pie; the two triangles touching
// it then have no area.
void ShapeBatch::AddStarPolygon(Vector2 centre, std::span<const Vector2> rawOutline, Rgba color)
{
    std::vector<Vector2> outline = Cleaned(rawOutline, true);
    if (outline.size() < 3 || color.a == 0)
        return;
    if (rasterizes) {
        FillCoverage({ outline }, color);
    } else {
        int middle = AddVertex(centre, color);
        int base = int(vertices.size());
        for (Vector2 point : outline)
            AddVertex(point, color);
        int count = int(outline.size());
        for (int i = 0; i < count; ++i)
            indices.insert(indices.end(), { middle, base + i, base + (i + 1) % count });
    }
    AddFringe(outline, color, false);
}

void ShapeBatch::AddRect(const Rect& rect, Rgba color)
{
    if (rect.width <= 0 || rect.height <= 0)
        return;
    Vector2 corners[] = { rect.Min(), { rect.x + rect.width, rect.y }, rect.Max(), { rect.x, rect.y + rect.height } };
    AddConvexPolygon(corners, color);
}

namespace {

// A rounded rectangle's outline, clockwise from the top edge, with `perCorner` segments a corner.
void AppendRoundedRect(std::vector<Vector2>& out, const Rect& rect, float radius, int perCorner)
{
    // In the order of the turns: corner 0, at the top right, covers turns 0 to 0.25, and the
    // others follow clockwise.
    Vector2 centres[] = {
        { rect.x + rect.width - radius, rect.y + radius },
        { rect.x + rect.width - radius, rect.y + rect.height - radius },
        { rect.x + radius, rect.y + rect.height - radius },
        { rect.x + radius, rect.y + radius },
    };
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= perCorner; ++i) {
            float turn = (float(corner) + float(i) / float(perCorner)) * 0.25f;
            out.push_back(ShapeBatch::OnEllipse(centres[corner], { radius, radius }, turn));
        }
    }
}

// At most half the shorter side, so that neighbouring corners meet without crossing: 20 for a
// rectangle of 100 by 40.
float ClampRadius(const Rect& rect, float radius) { return std::clamp(radius, 0.0f, std::min(rect.width, rect.height) / 2); }

}

void ShapeBatch::AddRoundedRect(const Rect& rect, float radius, Rgba color)
{
    radius = ClampRadius(rect, radius);
    if (radius < 0.5f) {
        AddRect(rect, color);
        return;
    }
    std::vector<Vector2> outline;
    AppendRoundedRect(outline, rect, radius, std::max(2, CircleSegments(radius) / 4));
    AddConvexPolygon(outline, color);
}

void ShapeBatch::AddRoundedOutline(const Rect& rect, float radius, float thickness, Rgba color)
{
    if (rect.width <= 0 || rect.height <= 0 || thickness <= 0)
        return;
    // Half the shorter side at most, so the inner rectangle can shrink to a line but not turn
    // inside out.
    thickness = std::min(thickness, std::min(rect.width, rect.height) / 2);
    radius = ClampRadius(rect, radius);
    // Both outlines use the same number of points per corner, because AddStrip pairs them by
    // position.
    int perCorner = std::max(2, CircleSegments(std::max(radius, 1.0f)) / 4);
    std::vector<Vector2> outer, inner;
    AppendRoundedRect(outer, rect, radius, perCorner);
    Rect innerRect { rect.x + thickness, rect.y + thickness, rect.width - 2 * thickness, rect.height - 2 * thickness };
    // The inner radius is smaller by the thickness, which keeps the band even round the corners:
    // 10 with a thickness of 3 gives 7.
    AppendRoundedRect(inner, innerRect, std::max(0.0f, radius - thickness), perCorner);
    AddStrip(outer, inner, color, true);
    AddFringe(outer, color, false);
    AddFringe(inner, color, true);
}

void ShapeBatch::AddEllipse(Vector2 centre, Vector2 radii, Rgba color)
{
    if (radii.x <= 0 || radii.y <= 0)
        return;
    std::vector<Vector2> outline;
    AppendArc(outline, centre, radii, 0, 1);
    // The point at turn 1 repeats the one at turn 0.
    outline.pop_back();
    AddConvexPolygon(outline, color);
}

void ShapeBatch::AddPie(Vector2 centre, Vector2 radii, float fromTurn, float toTurn, Rgba color)
{
    // Drawn as a pie, a full turn would show a seam of fringe from the centre to the edge.
    if (toTurn - fromTurn >= 1) {
        AddEllipse(centre, radii, color);
        return;
    }
    if (toTurn <= fromTurn || radii.x <= 0 || radii.y <= 0)
        return;
    std::vector<Vector2> outline { centre };
    AppendArc(outline, centre, radii, fromTurn, toTurn);
    AddStarPolygon(centre, outline, color);
}

void ShapeBatch::AddArcBand(Vector2 centre, Vector2 outerRadii, Vector2 innerRadii, float fromTurn, float toTurn, Rgba color)
{
    if (toTurn <= fromTurn || outerRadii.x <= 0 || outerRadii.y <= 0)
        return;
    // A hole of half a pixel or less is left out, and the band becomes a pie.
    if (innerRadii.x <= 0.5f || innerRadii.y <= 0.5f) {
        AddPie(centre, outerRadii, fromTurn, toTurn, color);
        return;
    }
    bool closed = toTurn - fromTurn >= 1;
    // More than one turn would lay the band over itself and blend it twice.
    if (closed)
        toTurn = fromTurn + 1;
    std::vector<Vector2> outer, inner;
    // One list of turns serves both ellipses, so that their points pair up in the strip.
    for (float turn : ArcTurns(std::max(outerRadii.x, outerRadii.y), fromTurn, toTurn)) {
        outer.push_back(OnEllipse(centre, outerRadii, turn));
        inner.push_back(OnEllipse(centre, innerRadii, turn));
    }
    if (closed) {
        outer.pop_back();
        inner.pop_back();
        AddStrip(outer, inner, color, true);
        AddFringe(outer, color, false);
        AddFringe(inner, color, true);
        return;
    }
    AddStrip(outer, inner, color, false);
    // The edge of an open band is one loop, out along the outer arc and back along the inner, so
    // its two straight ends get a fringe too.
    std::vector<Vector2> loop = outer;
    loop.insert(loop.end(), inner.rbegin(), inner.rend());
    AddFringe(loop, color, false);
}

// Fills clockwise from the middle of the top side: the outline runs from the centre to that point,
// through the corners already passed, to where the ray at `fill` leaves. A fill of 0.25 ends
// halfway down the right side.
void ShapeBatch::AddRectSweep(const Rect& rect, float fill, Rgba color)
{
    if (fill >= 1) {
        AddRect(rect, color);
        return;
    }
    if (fill <= 0 || rect.width <= 0 || rect.height <= 0)
        return;
    Vector2 centre = rect.Center();
    float halfWidth = rect.width / 2, halfHeight = rect.height / 2;
    // Where a ray from the centre at `turn` leaves the rectangle.
    auto edgePoint = [&](float turn) {
        float angle = turn * TAU;
        float sine = std::sin(angle), cosine = -std::cos(angle);
        // The ray leaves by whichever side it meets first; the large number stands for a pair of
        // sides it runs parallel to.
        float reach = std::min(std::abs(sine) > 1e-6f ? halfWidth / std::abs(sine) : 1e9f, std::abs(cosine) > 1e-6f ? halfHeight / std::abs(cosine) : 1e9f);
        return Vector2 { centre.x + sine * reach, centre.y + cosine * reach };
    };
    // The turn of the top right corner, from which the others follow by symmetry: a square gives
    // 0.125, 0.375, 0.625 and 0.875.
    float cornerTurn = std::atan2(halfWidth, halfHeight) / TAU;
    float corners[] = { cornerTurn, 0.5f - cornerTurn, 0.5f + cornerTurn, 1 - cornerTurn };
    std::vector<Vector2> outline { centre, edgePoint(0) };
    for (float corner : corners) {
        if (corner < fill)
            outline.push_back(edgePoint(corner));
    }
    outline.push_back(edgePoint(fill));
    AddStarPolygon(centre, outline, color);
}

// Moves the points half the width to either side, with mitres at the inner ones, and joins both
// sides and the caps into one loop. When rasterizing, the loop is filled in one go; otherwise
// strip and caps become triangles and the loop serves for the fringe.
void ShapeBatch::AddPolyline(std::span<const Vector2> rawPoints, float width, Rgba color, bool roundCaps)
{
    std::vector<Vector2> points = Cleaned(rawPoints, false);
    if (points.empty() || width <= 0 || color.a == 0)
        return;
    // A line thinner than a pixel is drawn one pixel wide and fainter: a width of 0.5 turns an
    // alpha of 200 into 100.
    if (width < 1) {
        color.a = std::uint8_t(float(color.a) * width);
        width = 1;
    }
    // A fringe adds about a pixel of apparent width.
    float half = rasterizes ? width / 2 : std::max(0.5f, (width - FRINGE) / 2);
    if (points.size() == 1) {
        // A single point has no direction, so it shows as a dot with round caps and not at all
        // without them.
        if (roundCaps)
            AddEllipse(points[0], { half, half }, color);
        return;
    }
    std::size_t last = points.size() - 1;
    std::vector<Vector2> left, right;
    for (std::size_t i = 0; i <= last; ++i) {
        Vector2 offset;
        if (i == 0)
            offset = NormalOf(points[1] - points[0]);
        else if (i == last)
            offset = NormalOf(points[last] - points[last - 1]);
        else
            offset = Mitre(NormalOf(points[i] - points[i - 1]), NormalOf(points[i + 1] - points[i]));
        left.push_back(points[i] + offset * half);
        right.push_back(points[i] - offset * half);
    }
    auto cap = [&](Vector2 centre, Vector2 normal, Vector2 forward, std::vector<Vector2>& out) {
        int steps = std::max(2, CircleSegments(half) / 2);
        // Both ends of the half circle are left out, since `left` and `right` already hold them.
        for (int i = 1; i < steps; ++i) {
            float angle = std::numbers::pi_v<float> * float(i) / float(steps);
            out.push_back(centre + (normal * std::cos(angle) + forward * std::sin(angle)) * half);
        }
    };
    std::vector<Vector2> endCap, startCap;
    if (roundCaps) {
        cap(points[last], NormalOf(points[last] - points[last - 1]), Normalized(points[last] - points[last - 1]), endCap);
        // Looking backwards from the start, the normal points to the right side, so this cap runs
        // from right[0] to left[0].
        cap(points[0], NormalOf(points[0] - points[1]), Normalized(points[0] - points[1]), startCap);
    }
    // The parts follow one another around the line; in another order the loop would cross itself.
    std::vector<Vector2> loop = left;
    loop.insert(loop.end(), endCap.begin(), endCap.end());
    loop.insert(loop.end(), right.rbegin(), right.rend());
    loop.insert(loop.end(), startCap.begin(), startCap.end());
    if (rasterizes) {
        FillCoverage({ loop }, color);
    } else {
        AddStrip(left, right, color, false);
        // Each cap is a fan from the end point over its half circle.
        auto fan = [&](Vector2 centre, Vector2 from, const std::vector<Vector2>& arc, Vector2 to) {
            int middle = AddVertex(centre, color);
            int base = int(vertices.size());
            AddVertex(from, color);
            for (Vector2 point : arc)
                AddVertex(point, color);
            AddVertex(to, color);
            // With `from` and `to` the fan has two more points than the arc, and so one more
            // triangle than the arc has points.
            for (int i = 0; i + 1 < int(arc.size()) + 2; ++i)
                indices.insert(indices.end(), { middle, base + i, base + i + 1 });
        };
        if (roundCaps) {
            fan(points[last], left[last], endCap, right[last]);
            fan(points[0], right[0], startCap, left[0]);
        }
    }
    AddFringe(loop, color, false);
}

}
