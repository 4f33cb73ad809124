#pragma once

#include "engine/backend/sdl/DamageRegion.h"
#include "engine/backend/sdl/ShapeBatch.h"
#include "engine/backend/sdl/TextCache.h"
#include "engine/backend/sdl/Viewport.h"
#include "engine/ui/Text.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace Engine {
class Component;
class Image;
class InputField;
class LineRenderer;
class Scene;
class SceneObject;
class ScrollView;
class Selectable;
class Slider;
class Toggle;
}

namespace Engine::Sdl {

class FontLibrary;

// Draws a scene's widgets onto an SDL renderer: depth first, children after their parent and
// siblings in order, skipping inactive objects, templates and canvas groups at zero alpha (the
// alphas of nested groups multiply), with scroll views clipping their subtree.
//
// Each frame first lists what every widget would draw (an item: its place, its clip and a
// fingerprint of everything that decides its pixels), then compares the list with the last
// frame's: the rectangles where items appeared, went or changed are the damage, and only they
// are drawn again, with everything that overlaps them, in order. A frame in which nothing changed
// draws nothing. A renderer that does not keep its pixels between frames (a GPU's back buffers)
// gets the whole frame whenever anything changed. New drawing goes through an item too, its
// fingerprint holding every value its pixels depend on: what it leaves out is never redrawn.
class SceneRenderer {
public:
    struct Stats {
        int objects = 0;
        int shapeBatches = 0;
        int textDraws = 0;
        // Triangle corners (GPU renderers) and rectangles (the software renderer) sent for shapes.
        std::size_t vertices = 0;
        std::size_t rectangles = 0;
        // Items listed, and items drawn again (an item in two damaged rectangles counts twice).
        int items = 0;
        int itemsDrawn = 0;
    };

    // Changes draws the damage only; Everything draws the whole output, for when its pixels were
    // lost or are not trusted (a resize, an exposed window, a first frame).
    enum class Redraw { Changes, Everything };

    SceneRenderer(SDL_Renderer* renderer, FontLibrary& fonts);

    // Draws the canvas fitted into the output, with bars beside it: what changed since the last
    // call, or everything. A new viewport draws everything. Returns whether anything was drawn
    // (the output then needs presenting).
    bool Draw(const Scene& scene, const Viewport& viewport, Redraw redraw = Redraw::Changes);
    const Stats& LastFrame() const { return stats; }
    // What the last Draw drew, in output pixels; empty when nothing changed.
    const DamageRegion& LastDamage() const { return damage; }
    TextCache& Texts() { return texts; }

    // The colour of the bars beside a canvas that does not fill the output.
    static constexpr SDL_Color BARS { 7, 12, 22, 255 };

private:
    struct TextStyle {
        std::string_view text;
        float fontSize = 40;
        bool bold = false;
        bool rich = false;
        bool wrap = true;
        TextAlignment alignment = TextAlignment::Center;
        Color color;
    };

    enum class ItemKind : std::uint8_t { Image, Label, Slider, ToggleBox, FieldFrame, FieldLabel, Line, ScrollBar, WidgetState };

    // One widget's drawing in this frame. Everything its pixels depend on goes into `state`;
    // drawing reads the same values, from the item and its component, in the same frame.
    struct Item {
        ItemKind kind = ItemKind::Image;
        const Component* source = nullptr;
        SDL_Rect clip {};
        // Every pixel the item may touch, inside its clip.
        SDL_Rect bounds {};
        std::uint64_t state = 0;
        // Images: the fingerprint without the fill amount, and the fill amount, so that a fill
        // that moves damages only the part it swept.
        std::uint64_t geometry = 0;
        float fill = 0;
        Rect area;
        float alpha = 1;
        float unitScale = 1;
        // Labels: where the rendered block goes, and the caret when it shows.
        TextStyle style;
        const TextBlock* block = nullptr;
        SDL_Rect target {};
        bool caret = false;
        SDL_FRect caretRect {};
        // Lines: the points on the output and the width in output pixels.
        std::vector<Vector2> points;
        float lineWidth = 0;
        // Widget states: held by a pointer, focused by the keyboard.
        bool pressed = false;
        bool focusRing = false;
    };

    void ListObject(const SceneObject& object, float alpha, const SDL_Rect& clip);
    void ListImage(const Image& image, const Rect& area, float alpha, float unitScale, const SDL_Rect& clip);
    void ListLabel(ItemKind kind, const Component& source, const TextStyle& style, const Rect& area, float alpha, float unitScale, bool caret, const SDL_Rect& clip);
    void ListSlider(const Slider& slider, const Rect& area, float alpha, const SDL_Rect& clip);
    void ListToggleBox(const Toggle& toggle, const Rect& area, float alpha, const SDL_Rect& clip);
    void ListFieldFrame(const InputField& field, const Rect& area, float alpha, float unitScale, const SDL_Rect& clip);
    void ListLine(const LineRenderer& line, const SceneObject& object, float alpha, const SDL_Rect& clip);
    void ListScrollBar(const ScrollView& scroll, const Rect& area, float alpha, const SDL_Rect& clip);
    void ListWidgetState(const Selectable& widget, const Rect& area, float alpha, float unitScale, const SDL_Rect& clip);
    Item& AddItem(ItemKind kind, const Component& source, const Rect& area, float alpha, float unitScale, const SDL_Rect& clip, const SDL_Rect& bounds, std::uint64_t state);
    void FindDamage();
    // The pixels that change when only the fill amount of an image goes from `from` to `to`.
    SDL_Rect FillChange(const Item& item, float from, float to) const;

    void DrawItem(const Item& item);
    void DrawWidgetState(const Item& item);
    void DrawImage(const Image& image, const Rect& area, float alpha, float unitScale);
    void DrawShape(const Image& image, const Rect& area, SDL_Color color, float unitScale);
    void DrawLabel(const Item& item);
    void DrawSlider(const Slider& slider, const Rect& area, float alpha);
    void DrawToggleBox(const Toggle& toggle, const Rect& area, float alpha);
    void DrawFieldFrame(const InputField& field, const Rect& area, float alpha, float unitScale);
    void DrawLine(const Item& item);
    void SetClip(const SDL_Rect& clip);
    void FlushShapes();

    SDL_Renderer* renderer;
    TextCache texts;
    ShapeBatch batch;
    Viewport viewport;
    bool hasDrawn = false;
    // The software renderer draws into memory that keeps its pixels from frame to frame.
    bool keepsPixels = false;
    SDL_Rect currentClip {};
    const InputField* focused = nullptr;
    std::vector<Item> items;
    std::vector<Item> previous;
    DamageRegion damage;
    Stats stats;
};

}
