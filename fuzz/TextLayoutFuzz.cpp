// The text layout over any bytes a player's name or a label may hold: it lays them out into runs
// of the fallback chain without reading outside the text, no run is empty, each names a font of
// the chain, and the runs of a line lie side by side within its width.
#include "engine/render/TextLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Three fonts, split by code point so that every kind of run occurs; each byte is 7 pixels wide.
class Fonts : public Engine::TextLayout::Fonts {
public:
    int Measure(const Engine::TextLayout::Run& run) override { return int(run.text.size()) * 7; }
    int FaceOf(char32_t c, Engine::FontStyle) override { return c >= 0x3000 ? (c >= 0x1F000 ? 2 : 1) : 0; }
};

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    Engine::TextLayout::Options options;
    options.rich = data[0] & 1;
    options.bold = data[0] & 2;
    options.wrapWidth = data[1] * 3;
    Fonts fonts;
    Engine::TextLayout layout = Engine::TextLayout::Build(fonts, 48, 47, text, options);
    for (const auto& line : layout.lines) {
        int x = 0;
        for (const auto& run : line.runs) {
            if (run.text.empty() || run.x != x || run.face < 0 || run.face > 2)
                std::abort();
            x += run.width;
        }
        if (line.width > x)
            std::abort();
    }
    return 0;
}
