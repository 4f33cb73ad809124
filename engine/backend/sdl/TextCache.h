#pragma once

#include "engine/backend/sdl/FontLibrary.h"
#include "engine/render/TextShaper.h"

#include <SDL.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace Engine::Sdl {

using Engine::HorizontalAlign;

// A label rendered once into a white texture (tinted when drawn), with what a caret needs to
// know about its last line.
struct TextBlock {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    int lineHeight = 0;
    int lineSkip = 0;
    int lineCount = 0;
    // Where the last line ends inside the block.
    int lastLineEnd = 0;
};

// Rendered labels kept between frames, keyed by everything that changes their pixels (text,
// size, style, wrap width, alignment), so that a still frame renders no text at all. Colour and
// alpha are applied when drawing. Entries that are not used for a while are freed.
class TextCache : public TextShaper {
public:
    using Key = TextKey;

    TextCache(SDL_Renderer* renderer, FontLibrary& fonts);
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;
    ~TextCache() override;

    // The block for `key`, rendered now when it is new. Its texture is null for an empty text.
    const TextBlock& Get(const Key& key);
    TextBlockSize Measure(const TextKey& key) override;
    // Frees the blocks that no frame used for a while; called once per frame.
    void EndFrame();
    std::size_t Size() const { return entries.size(); }

private:
    struct Entry {
        TextBlock block;
        long long lastUsed = 0;
    };
    TextBlock Render(const Key& key);

    SDL_Renderer* renderer;
    FontLibrary& fonts;
    std::unordered_map<std::string, Entry> entries;
    std::string keyText;
    long long frame = 0;
};

}
