/*
 * Small value types for placement and colour, copied freely and sharing no state. Vector2 supplies
 * the per-axis arithmetic that anchors, offsets and scales are combined with, and Rect keeps a
 * corner and a size from which its other corners are worked out on demand.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Engine {

struct Vector2 {
    float x = 0;
    float y = 0;

    friend Vector2 operator+(Vector2 a, Vector2 b) { return { a.x + b.x, a.y + b.y }; }
    friend Vector2 operator-(Vector2 a, Vector2 b) { return { a.x - b.x, a.y - b.y }; }
    // Multiplies axis by axis, not as a dot product: (0.5, 1) * (200, 100) is (100, 100), a
    // fraction of a size turned into pixels.
    friend Vector2 operator*(Vector2 a, Vector2 b) { return { a.x * b.x, a.y * b.y }; }
    friend Vector2 operator*(Vector2 a, float s) { return { a.x * s, a.y * s }; }
    friend bool operator==(Vector2 a, Vector2 b) = default;
};

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;
    friend bool operator==(Vector3 a, Vector3 b) = default;
};

// Colour with components in 0..1.
struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
    friend bool operator==(Color, Color) = default;
};

// An axis-aligned rectangle in canvas pixels, y growing downwards.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    Vector2 Min() const { return { x, y }; }
    Vector2 Max() const { return { x + width, y + height }; }
    Vector2 Center() const { return { x + width / 2, y + height / 2 }; }
    bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    // Whether the two share some area; rectangles that only touch do not.
    bool Overlaps(const Rect& o) const { return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height; }
    Rect Intersect(const Rect& o) const
    {
        // Rectangles spanning 0..10 and 20..30 give left 20 and right 10; the clamp turns that -10
        // into a width of 0.
        float left = std::max(x, o.x), top = std::max(y, o.y);
        float right = std::min(x + width, o.x + o.width), bottom = std::min(y + height, o.y + o.height);
        return { left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top) };
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}
