#pragma once

#include "engine/backend/sdl/ShapeBatch.h"
#include "engine/backend/sdl/TextCache.h"
#include "engine/backend/sdl/Viewport.h"
#include "engine/ui/Text.h"

#include <SDL.h>

namespace Engine {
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
class SceneRenderer {
public:
    struct Stats {
        int objects = 0;
        int shapeBatches = 0;
        int textDraws = 0;
        // Triangle corners (GPU renderers) and rectangles (the software renderer) sent for shapes.
        std::size_t vertices = 0;
        std::size_t rectangles = 0;
    };

    SceneRenderer(SDL_Renderer* renderer, FontLibrary& fonts);

    // Clears the output, then draws the canvas fitted into it.
    void Draw(const Scene& scene, const Viewport& viewport);
    const Stats& LastFrame() const { return stats; }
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

    void DrawObject(const SceneObject& object, float alpha, const SDL_Rect& clip);
    void DrawWidgetState(const Selectable& widget, const Rect& area, float alpha, float unitScale);
    void DrawImage(const Image& image, const Rect& area, float alpha, float unitScale);
    void DrawShape(const Image& image, const Rect& area, SDL_Color color, float unitScale);
    void DrawLabel(const TextStyle& style, const Rect& area, float alpha, float unitScale, bool caret);
    void DrawSlider(const Slider& slider, const Rect& area, float alpha);
    void DrawToggleBox(const Toggle& toggle, const Rect& area, float alpha);
    void DrawFieldFrame(const InputField& field, const Rect& area, float alpha, float unitScale);
    void DrawLine(const LineRenderer& line, const SceneObject& object, float alpha);
    void DrawScrollBar(const ScrollView& scroll, const Rect& area, float alpha);
    void SetClip(const SDL_Rect& clip);
    void FlushShapes();

    SDL_Renderer* renderer;
    TextCache texts;
    ShapeBatch batch;
    Viewport viewport;
    SDL_Rect currentClip {};
    const InputField* focused = nullptr;
    Stats stats;
};

}
