#pragma once

#include "engine/core/Result.h"

#include <memory>

namespace Engine::Sdl {

class FontLibrary;
class SdlLibraries;

// Measures labels for TextMeasure with the fonts and the line breaking that draw them, for as long
// as it lives; headless runs use it too, so that sized rectangles match the screenshots.
class FontTextMeasure {
public:
    static Result<std::unique_ptr<FontTextMeasure>> Install();
    FontTextMeasure(const FontTextMeasure&) = delete;
    FontTextMeasure& operator=(const FontTextMeasure&) = delete;
    ~FontTextMeasure();

private:
    FontTextMeasure() = default;
    std::unique_ptr<SdlLibraries> libraries;
    std::unique_ptr<FontLibrary> fonts;
};

}
