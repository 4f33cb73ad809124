/*
 * Turns a scene into a draw list, compares it with the list of the frame before, and has the draw
 * player call back into this class to issue the SDL calls for the damaged rectangles. Draw owns
 * what carries over between frames: two item lists that swap roles, the last viewport and the
 * reported damage. The DrawTarget overrides are reached through player.Play, which is handed
 * *this. Vertices and rectangles reach SDL by pointer cast, so their memory layout has to match
 * SDL's own.
 */
#include "engine/backend/sdl/SceneRenderer.h"

#include "engine/render/DrawDamage.h"
#include "engine/render/SceneDrawer.h"
#include "engine/scene/Scene.h"

#include <cmath>
#include <cstddef>
#include <string_view>

namespace Engine::Sdl {

namespace {

// The batch's vertices and the runtime's rectangles go to SDL as they are.
static_assert(sizeof(ShapeVertex) == sizeof(SDL_Vertex) && offsetof(ShapeVertex, color) == offsetof(SDL_Vertex, color) && offsetof(ShapeVertex, texCoord) == offsetof(SDL_Vertex, tex_coord));
static_assert(sizeof(PixelRect) == sizeof(SDL_Rect) && offsetof(PixelRect, w) == offsetof(SDL_Rect, w));

// Recognises the software renderer by the name SDL reports. A failed query counts as not keeping
// pixels, which costs full redraws but leaves no stale picture.
bool KeepsPixels(SDL_Renderer* renderer)
{
    SDL_RendererInfo info {};
    return SDL_GetRendererInfo(renderer, &info) == 0 && info.name && std::string_view(info.name) == "software";
}

// Compares without tolerance, since even a slight change of scale or offset moves pixels that the
// item comparison would take as still valid.
bool SameViewport(const Viewport& a, const Viewport& b)
{
    return a.canvasSize == b.canvasSize && a.outputSize == b.outputSize && a.scale == b.scale && a.offset == b.offset;
}

const SDL_Rect* ToSdl(const PixelRect* rect) { return reinterpret_cast<const SDL_Rect*>(rect); }

}

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, FontLibrary& fonts)
    : renderer(renderer)
    , texts(renderer, fonts)
    , player(KeepsPixels(renderer))
    , keepsPixels(KeepsPixels(renderer))
{
}

bool SceneRenderer::Draw(const Scene& scene, const Viewport& frameViewport, Redraw redraw)
{
    bool everything = redraw == Redraw::Everything || !hasDrawn || !SameViewport(viewport, frameViewport);
    hasDrawn = true;
    viewport = frameViewport;
    stats = {};
    // After the swap, previous holds the last frame's items and items holds those of two frames
    // ago, which are cleared before the scene is listed anew.
    previous.swap(items);
    items.Clear();
    stats.objects = SceneDrawer::List(scene, viewport, texts, items);
    stats.items = int(items.Items().size());

    Engine::DamageRegion region({ 0, 0, int(std::lround(viewport.outputSize.x)), int(std::lround(viewport.outputSize.y)) });
    if (everything)
        region.AddAll();
    else
        FindDamage(items, previous, region);
    // Without kept pixels there is nothing to draw over: any change draws the whole frame.
    if (!keepsPixels && !region.Empty() && !region.CoversAll()) {
        // An empty region does not get here, so an unchanged frame still draws nothing and Draw
        // returns false.
        region.Clear();
        region.AddAll();
    }
    player.Play(items, region, { BARS.r, BARS.g, BARS.b, BARS.a }, *this);
    const DrawPlayer::Stats& played = player.LastFrame();
    stats.shapeBatches = played.shapeBatches;
    stats.textDraws = played.textDraws;
    stats.vertices = played.vertices;
    stats.rectangles = played.rectangles;
    stats.itemsDrawn = played.itemsDrawn;
    damage = DamageRegion(region);
    // The cache's frame ends only after Play, because DrawText looks its blocks up by key during
    // playback.
    texts.EndFrame();
    return !region.Empty();
}

void SceneRenderer::SetClip(const PixelRect& clip)
{
    SDL_Rect rect = DamageRegion::ToSdl(clip);
    SDL_RenderSetClipRect(renderer, &rect);
}

void SceneRenderer::ResetClip() { SDL_RenderSetClipRect(renderer, nullptr); }

void SceneRenderer::FillOpaque(const PixelRect& rect, Rgba color)
{
    // An opaque fill, not a blend: the bars' colour is the ground everything covers.
    SDL_Rect sdlRect = DamageRegion::ToSdl(rect);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
    SDL_RenderFillRect(renderer, &sdlRect);
    // The blend mode is renderer state, and untextured geometry in DrawShapes is drawn with
    // whatever mode is current, so blending is put back.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

// Takes the segments in order, so later shapes land over earlier ones. A segment's begin and end
// (exclusive) count in the index array for triangles and in the rectangle array for spans: 6 to 12
// is two triangles, or six rectangles.
void SceneRenderer::DrawShapes(const ShapeBatch& batch)
{
    const auto* vertices = reinterpret_cast<const SDL_Vertex*>(batch.Vertices().data());
    int vertexCount = int(batch.Vertices().size());
    for (const ShapeBatch::Segment& segment : batch.Segments()) {
        if (!segment.spans) {
            // The whole vertex array goes along with each segment, because the indices count from
            // the start of the batch.
            SDL_RenderGeometry(renderer, nullptr, vertices, vertexCount, batch.Indices().data() + segment.begin, int(segment.end - segment.begin));
            continue;
        }
        Rgba color = segment.color;
        SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
        // Opaque rows are plain fills, much cheaper than blending.
        SDL_SetRenderDrawBlendMode(renderer, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderFillRects(renderer, ToSdl(batch.Spans().data() + segment.begin), int(segment.end - segment.begin));
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }
}

void SceneRenderer::DrawText(const TextRun& run, Rgba color)
{
    const TextBlock& block = texts.Get(run.key);
    if (!block.texture)
        return;
    SDL_Rect target = DamageRegion::ToSdl(run.target);
    // Colour and alpha mods stay on a texture, so both are set before each copy; otherwise a
    // cached block would keep the tint of its last use.
    SDL_SetTextureColorMod(block.texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(block.texture, color.a);
    SDL_RenderCopy(renderer, block.texture, nullptr, &target);
}

}
