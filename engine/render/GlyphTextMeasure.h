#pragma once

#include <memory>

namespace Engine {

class FontSet;

// Measures labels for TextMeasure with the runtime's fonts and line breaking, for as long as it
// lives: what a build without the SDL front end installs, so that sized rectangles match its
// screenshots (and the window's).
class GlyphTextMeasure {
public:
    static std::unique_ptr<GlyphTextMeasure> Install();
    GlyphTextMeasure(const GlyphTextMeasure&) = delete;
    GlyphTextMeasure& operator=(const GlyphTextMeasure&) = delete;
    ~GlyphTextMeasure();

private:
    GlyphTextMeasure() = default;
    std::unique_ptr<FontSet> fonts;
};

}
