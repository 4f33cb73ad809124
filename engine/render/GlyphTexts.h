#pragma once

#include "engine/render/FontSet.h"
#include "engine/render/TextShaper.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

// Labels laid out with the runtime's fonts and rendered once into ARGB pixels (white, shaped by
// coverage, tinted when drawn), kept by everything that changes them, as the window keeps its
// text textures: the same blocks, byte for byte.
class GlyphTexts : public TextShaper {
public:
    struct Block {
        TextBlockSize size;
        int pixelWidth = 0;
        int pixelHeight = 0;
        std::vector<std::uint32_t> pixels;
    };

    // The block for `key`, rendered now when it is new.
    const Block& Get(const TextKey& key);
    TextBlockSize Measure(const TextKey& key) override { return Get(key).size; }
    FontSet& Fonts() { return fonts; }

private:
    Block Render(const TextKey& key);

    FontSet fonts;
    std::unordered_map<std::string, Block> blocks;
    std::string keyText;
};

}
