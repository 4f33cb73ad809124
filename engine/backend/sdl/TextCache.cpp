/*
 * Turns a text key into a white texture and keeps it, so that a label is laid out and drawn once
 * and afterwards only looked up. Get and Measure share one path: a key that is not in the map goes
 * through Render, and the entry is stamped with the current frame number. EndFrame advances that
 * number and destroys the textures whose stamp is too old, so a block obtained from Get must not
 * be used after an EndFrame that may have dropped it.
 */
#include "engine/backend/sdl/TextCache.h"

#include "engine/backend/sdl/TextLayout.h"

#include <algorithm>
#include <vector>

namespace Engine::Sdl {

namespace {

constexpr long long UNUSED_FRAMES = 120;
constexpr std::size_t MAX_ENTRIES = 2048;
constexpr int MAX_TEXTURE_SIDE = 8192;

}

TextCache::TextCache(SDL_Renderer* renderer, FontLibrary& fonts)
    : renderer(renderer)
    , fonts(fonts)
{
}

TextCache::~TextCache()
{
    for (auto& [key, entry] : entries) {
        if (entry.block.texture)
            SDL_DestroyTexture(entry.block.texture);
    }
}

const TextBlock& TextCache::Get(const Key& key)
{
    // The key text is a member rather than a local, so its storage can be reused from one lookup
    // to the next.
    CacheKeyOf(key, keyText);
    auto found = entries.find(keyText);
    if (found == entries.end())
        found = entries.emplace(keyText, Entry { Render(key), frame }).first;
    found->second.lastUsed = frame;
    return found->second.block;
}

TextBlockSize TextCache::Measure(const TextKey& key)
{
    // Measuring renders a new text as well, so a label that is measured and then drawn finds its
    // texture ready.
    const TextBlock& block = Get(key);
    return { block.width, block.height, block.lineHeight, block.lineSkip, block.lineCount, block.lastLineEnd, block.texture != nullptr };
}

TextBlock TextCache::Render(const Key& key)
{
    TextLayout layout = TextLayout::Build(fonts, key.text, { key.rich, key.bold, key.pixelSize, key.wrapWidth });
    TextBlock block;
    block.lineHeight = layout.lineHeight;
    block.lineSkip = layout.lineSkip;
    block.lineCount = int(layout.lines.size());
    block.width = layout.Width();
    block.height = layout.Height();
    if (!layout.lines.empty())
        block.lastLineEnd = LineOffset(block.width, layout.lines.back().width, key.align) + layout.lines.back().width;
    if (layout.Empty() || block.width <= 0 || block.height <= 0)
        return block;

    int surfaceWidth = std::min(block.width, MAX_TEXTURE_SIDE), surfaceHeight = std::min(block.height, MAX_TEXTURE_SIDE);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, surfaceWidth, surfaceHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return block;
    // White with no coverage, so that blending glyphs in keeps their edges white, not grey.
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 255, 255, 255, 0));
    // Each line starts lineSkip below the one before, so the first line below the surface ends the
    // loop.
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const auto& line = layout.lines[i];
        int y = int(i) * layout.lineSkip;
        if (y >= surfaceHeight)
            break;
        int x = LineOffset(block.width, line.width, key.align);
        for (const auto& run : line.runs) {
            TTF_Font* font = fonts.Get(key.pixelSize, run.style, run.face);
            if (!font || run.text.empty())
                continue;
            SDL_Surface* glyphs = nullptr;
            {
                FontLibrary::Shaping shaping(font, run);
                glyphs = TTF_RenderUTF8_Blended(font, run.text.c_str(), SDL_Color { 255, 255, 255, 255 });
            }
            if (!glyphs)
                continue;
            SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
            // A fallback font's run sits on the first font's baseline.
            TTF_Font* first = fonts.Get(key.pixelSize, run.style);
            // With ascents of 20 for the first font and 24 for the fallback, the run starts 4
            // pixels higher, which puts both baselines at y + 20.
            int top = y + (first ? TTF_FontAscent(first) - TTF_FontAscent(font) : 0);
            SDL_Rect target { x + run.x, top, glyphs->w, glyphs->h };
            SDL_BlitSurface(glyphs, nullptr, surface, &target);
            SDL_FreeSurface(glyphs);
        }
    }
    block.texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (block.texture)
        SDL_SetTextureBlendMode(block.texture, SDL_BLENDMODE_BLEND);
    return block;
}

void TextCache::EndFrame()
{
    ++frame;
    bool full = entries.size() > MAX_ENTRIES;
    if (!full && frame % 30 != 0)
        return;
    // At frame 300 entries last used before frame 180 go. When the map is too full, only frames
    // 298 and 299 count as recent, and the map may stay above the limit if those frames used that
    // many labels.
    long long keepAfter = frame - (full ? 2 : UNUSED_FRAMES);
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.lastUsed < keepAfter) {
            if (it->second.block.texture)
                SDL_DestroyTexture(it->second.block.texture);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

}
