#include "engine/backend/sdl/SceneRenderer.h"

#include "engine/backend/sdl/IconPainter.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LineRenderer.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

#include <cmath>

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

Uint8 ToByte(float value) { return Uint8(std::lround(std::clamp(value, 0.0f, 1.0f) * 255)); }

SDL_Color ToSdl(const Color& color, float alpha) { return { ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a * alpha) }; }

SDL_Color Faded(SDL_Color color, float alpha) { return { color.r, color.g, color.b, Uint8(std::lround(float(color.a) * std::clamp(alpha, 0.0f, 1.0f))) }; }

// An icon on a filled shape takes the dark or the light ink, whichever stands out.
SDL_Color InkOn(const Color& background)
{
    float luminance = 0.2126f * background.r + 0.7152f * background.g + 0.0722f * background.b;
    return luminance > 0.55f ? DARK : LIGHT;
}

SDL_Rect ToSdlRect(const Rect& rect)
{
    int left = int(std::floor(rect.x)), top = int(std::floor(rect.y));
    int right = int(std::ceil(rect.x + rect.width)), bottom = int(std::ceil(rect.y + rect.height));
    return { left, top, std::max(0, right - left), std::max(0, bottom - top) };
}

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b)
{
    SDL_Rect out {};
    if (!SDL_IntersectRect(&a, &b, &out))
        return { a.x, a.y, 0, 0 };
    return out;
}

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

float UnitScale(const SceneObject& object, float viewportScale)
{
    Vector2 scale = object.transform.WorldScale();
    return viewportScale * std::min(std::abs(scale.x), std::abs(scale.y));
}

bool CaretVisible() { return std::fmod(Time::time, 1.0) < 0.6; }

}

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, FontLibrary& fonts)
    : renderer(renderer)
    , texts(renderer, fonts)
{
    SDL_RendererInfo info {};
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.name && std::string_view(info.name) == "software")
        batch.SetSoftwareRenderer(true);
}

void SceneRenderer::Draw(const Scene& scene, const Viewport& frameViewport)
{
    viewport = frameViewport;
    stats = {};
    focused = EventSystem::Focused();
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, BARS.r, BARS.g, BARS.b, BARS.a);
    SDL_RenderClear(renderer);
    SDL_Rect canvas = ToSdlRect(viewport.CanvasArea());
    SetClip(canvas);
    DrawObject(scene.Root(), 1, canvas);
    FlushShapes();
    SDL_RenderSetClipRect(renderer, nullptr);
    texts.EndFrame();
}

void SceneRenderer::SetClip(const SDL_Rect& clip)
{
    FlushShapes();
    currentClip = clip;
    batch.SetClip(clip);
    SDL_RenderSetClipRect(renderer, &currentClip);
}

void SceneRenderer::FlushShapes()
{
    if (batch.Empty())
        return;
    stats.vertices += batch.VertexCount();
    stats.rectangles += batch.SpanCount();
    ++stats.shapeBatches;
    batch.Flush(renderer);
}

void SceneRenderer::DrawObject(const SceneObject& object, float alpha, const SDL_Rect& clip)
{
    if (!object.ActiveSelf() || object.IsTemplate())
        return;
    for (auto* group : object.GetComponents<CanvasGroup>())
        alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
    if (alpha <= 0)
        return;
    ++stats.objects;
    Rect area = viewport.ToOutput(object.transform.WorldRect());
    float unitScale = UnitScale(object, viewport.scale);
    bool onScreen = Overlaps(area, clip);

    float ownAlpha = alpha;
    if (auto* selectable = object.GetComponent<Selectable>(); selectable && !selectable->IsInteractable())
        ownAlpha *= DISABLED_ALPHA;
    for (auto& component : object.Components()) {
        if (!component->enabled)
            continue;
        Component* raw = component.get();
        if (auto* line = dynamic_cast<LineRenderer*>(raw)) {
            DrawLine(*line, object, alpha);
            continue;
        }
        if (!onScreen)
            continue;
        if (auto* image = dynamic_cast<Image*>(raw)) {
            DrawImage(*image, area, ownAlpha, unitScale);
        } else if (auto* text = dynamic_cast<Text*>(raw)) {
            TextStyle style { text->text, text->fontSize, text->bold, text->richText, text->wrap, text->alignment, text->color };
            DrawLabel(style, area, alpha, unitScale, focused && focused->textComponent == text);
        } else if (auto* slider = dynamic_cast<Slider*>(raw)) {
            DrawSlider(*slider, area, ownAlpha);
        } else if (auto* toggle = dynamic_cast<Toggle*>(raw)) {
            if (!toggle->graphic && !object.GetComponent<Graphic>())
                DrawToggleBox(*toggle, area, ownAlpha);
        } else if (auto* field = dynamic_cast<InputField*>(raw)) {
            DrawFieldFrame(*field, area, alpha, unitScale);
        }
    }

    // Scroll views and input fields keep what they hold inside their own rectangle.
    auto* scroll = object.GetComponent<ScrollView>();
    if (!scroll && !object.GetComponent<InputField>()) {
        // Rows of a scroll view's content that lie outside the view are not walked at all.
        auto culling = ScrollView::CullingFor(object);
        for (auto& child : object.Children()) {
            if (!culling || culling->Shows(*child))
                DrawObject(*child, alpha, clip);
        }
        return;
    }
    SDL_Rect inner = Intersect(clip, ToSdlRect(area));
    if (inner.w > 0 && inner.h > 0 && !object.Children().empty()) {
        SetClip(inner);
        for (auto& child : object.Children())
            DrawObject(*child, alpha, inner);
        SetClip(clip);
    }
    if (scroll && onScreen)
        DrawScrollBar(*scroll, area, alpha);
}

void SceneRenderer::DrawImage(const Image& image, const Rect& area, float alpha, float unitScale)
{
    SDL_Color color = ToSdl(image.color, alpha);
    if (color.a == 0)
        return;
    const RectTransform& transform = image.Object().transform;
    if (float rotation = transform.WorldRotation(); rotation != 0)
        batch.SetRotation({ area.x + area.width * transform.pivot.x, area.y + area.height * transform.pivot.y }, rotation);
    if (image.icon != Icon::None && image.shape == ImageShape::Rect) {
        IconPainter::Paint(batch, image.icon, area, color);
    } else {
        DrawShape(image, area, color, unitScale);
        if (image.icon != Icon::None) {
            bool ring = image.shape == ImageShape::Ring;
            float share = ring ? (1 - std::clamp(image.ringWidth, 0.0f, 1.0f)) * 0.6f : 0.56f;
            float side = std::min(area.width, area.height) * share;
            Rect iconArea { area.x + (area.width - side) / 2, area.y + (area.height - side) / 2, side, side };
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
        default:
            return batch.AddRectSweep(area, fill, color);
        }
    }
}

void SceneRenderer::DrawLabel(const TextStyle& style, const Rect& area, float alpha, float unitScale, bool caret)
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
    if (horizontal == HorizontalAlign::Center)
        x = area.x + (area.width - float(block.width)) / 2;
    else if (horizontal == HorizontalAlign::Right)
        x = area.x + area.width - float(block.width);
    int vertical = VerticalOf(style.alignment);
    float y = vertical == 0 ? area.y : vertical == 1 ? area.y + (area.height - float(block.height)) / 2 : area.y + area.height - float(block.height);
    float caretWidth = std::max(2.0f, float(pixelSize) * 0.07f);
    // Text being edited that no longer fits shows its end, where the caret is.
    if (caret && float(block.width) + caretWidth > area.width)
        x = area.x + area.width - float(block.width) - 2 * caretWidth;
    SDL_Rect target { int(std::lround(x)), int(std::lround(y)), block.width, block.height };

    if (block.texture) {
        FlushShapes();
        SDL_SetTextureColorMod(block.texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(block.texture, color.a);
        SDL_RenderCopy(renderer, block.texture, nullptr, &target);
        ++stats.textDraws;
    }
    if (!caret || !CaretVisible())
        return;
    float caretX = float(target.x) + float(block.lastLineEnd);
    if (block.texture == nullptr)
        caretX = horizontal == HorizontalAlign::Left ? area.x : horizontal == HorizontalAlign::Right ? area.x + area.width - caretWidth : area.Center().x;
    float caretY = float(target.y) + float(std::max(0, block.lineCount - 1) * block.lineSkip);
    if (block.texture == nullptr)
        caretY = vertical == 0 ? area.y : vertical == 1 ? area.y + (area.height - float(block.lineHeight)) / 2 : area.y + area.height - float(block.lineHeight);
    batch.AddRect({ caretX + 1, caretY, caretWidth, float(block.lineHeight) }, color);
}

void SceneRenderer::DrawSlider(const Slider& slider, const Rect& area, float alpha)
{
    float share = std::clamp(slider.NormalizedValue(), 0.0f, 1.0f);
    float trackHeight = std::max(2.0f, area.height * 0.2f);
    float middle = area.y + area.height / 2;
    Rect track { area.x, middle - trackHeight / 2, area.width, trackHeight };
    batch.AddRoundedRect(track, trackHeight / 2, Faded(TRACK, alpha));
    batch.AddRoundedRect({ track.x, track.y, track.width * share, track.height }, trackHeight / 2, Faded(ACCENT, alpha));
    float knob = std::max(trackHeight, area.height * 0.42f);
    batch.AddEllipse({ area.x + area.width * share, middle }, { knob, knob }, Faded(KNOB, alpha));
}

void SceneRenderer::DrawToggleBox(const Toggle& toggle, const Rect& area, float alpha)
{
    float side = std::min(area.width, area.height) * 0.8f;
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
    bool isFocused = focused == &field;
    if (isFocused) {
        auto* image = field.Object().GetComponent<Image>();
        float radius = image && image->shape == ImageShape::RoundedRect ? image->cornerRadius * unitScale : 0;
        batch.AddRoundedOutline(area, radius, std::max(1.5f, 4 * unitScale), Faded(ACCENT, alpha));
    }
    if (field.textComponent)
        return;
    // A field without a label of its own shows its text itself.
    float padding = 16 * unitScale;
    Rect inner { area.x + padding, area.y, std::max(0.0f, area.width - 2 * padding), area.height };
    TextStyle style { field.GetText(), 40, false, false, false, TextAlignment::Left, Color { 0.91f, 0.93f, 0.97f, 1 } };
    DrawLabel(style, inner, alpha, unitScale, isFocused);
}

void SceneRenderer::DrawLine(const LineRenderer& line, const SceneObject& object, float alpha)
{
    if (line.positions.size() < 2)
        return;
    Rect world = object.transform.WorldRect();
    Vector2 scale = object.transform.WorldScale();
    std::vector<Vector2> points;
    points.reserve(line.positions.size());
    for (const Vector3& position : line.positions) {
        Vector2 canvasPoint = line.useWorldSpace ? Vector2 { position.x, position.y } : world.Min() + Vector2 { position.x, position.y } * scale;
        points.push_back(viewport.ToOutput(canvasPoint));
    }
    float width = line.width * (line.useWorldSpace ? viewport.scale : UnitScale(object, viewport.scale));
    batch.AddPolyline(points, width, ToSdl(line.color, alpha));
}

void SceneRenderer::DrawScrollBar(const ScrollView& scroll, const Rect& area, float alpha)
{
    if (!scroll.vertical || !scroll.content)
        return;
    float maxOffset = scroll.MaxOffset().y;
    float contentHeight = scroll.content->Size().y;
    if (maxOffset <= 0 || contentHeight <= 0)
        return;
    float width = 8 * viewport.scale, inset = 6 * viewport.scale;
    float height = std::max(40 * viewport.scale, area.height * (area.height / (contentHeight * viewport.scale)));
    height = std::min(height, area.height);
    float y = area.y + (area.height - height) * std::clamp(scroll.Offset().y / maxOffset, 0.0f, 1.0f);
    batch.AddRoundedRect({ area.x + area.width - width - inset, y, width, height }, width / 2, Faded(SCROLL_BAR, alpha));
}

}
