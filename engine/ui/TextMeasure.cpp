#include "engine/ui/TextMeasure.h"

#include "engine/core/Utf8.h"
#include "engine/ui/Text.h"

#include <cmath>
#include <utility>

namespace Engine {

namespace {

// Shares of the font size, a little above the DejaVu Sans averages for Latin and Cyrillic, so that
// the estimate errs towards too tall.
constexpr float LETTER = 0.62f;
constexpr float BOLD_LETTER = 0.68f;
constexpr float SPACE = 0.32f;
constexpr float LINE_SKIP = 1.2f;

TextMeasure::Measurer& Current()
{
    static TextMeasure::Measurer measurer;
    return measurer;
}

unsigned& CurrentGeneration()
{
    static unsigned generation = 0;
    return generation;
}

}

void TextMeasure::Install(Measurer measurer)
{
    Current() = std::move(measurer);
    ++CurrentGeneration();
}

void TextMeasure::InstallLayout(std::function<int(std::string_view text, const TextLayout::Options& options)> height)
{
    Install([height = std::move(height)](const Text& text, float wrapWidth) {
        TextLayout::Options options;
        options.rich = text.richText;
        options.bold = text.bold;
        options.pixelSize = int(std::lround(text.fontSize));
        options.wrapWidth = text.wrap ? int(std::floor(wrapWidth)) : 0;
        float laidOut = float(height(text.text, options));
        if (laidOut <= 0 && !text.text.empty())
            return Estimate(text.PlainText(), text.fontSize, text.bold, float(options.wrapWidth));
        return laidOut;
    });
}

void TextMeasure::Remove()
{
    Current() = nullptr;
    ++CurrentGeneration();
}

unsigned TextMeasure::Generation() { return CurrentGeneration(); }

float TextMeasure::Height(const Text& text, float wrapWidth)
{
    if (Current())
        return Current()(text, wrapWidth);
    return Estimate(text.PlainText(), text.fontSize, text.bold, text.wrap ? wrapWidth : 0);
}

float TextMeasure::Estimate(std::string_view plainText, float fontSize, bool bold, float wrapWidth)
{
    if (plainText.empty())
        return 0;
    float letter = (bold ? BOLD_LETTER : LETTER) * fontSize, space = SPACE * fontSize;
    int lines = 1;
    float x = 0, word = 0;
    bool lineHasWord = false;
    // A word goes onto the line when it fits after a space, else it starts the next one; a word
    // wider than the whole line takes as many lines as it needs.
    auto placeWord = [&] {
        if (word <= 0)
            return;
        if (wrapWidth > 0 && lineHasWord && x + space + word > wrapWidth) {
            ++lines;
            x = 0;
            lineHasWord = false;
        }
        x += (lineHasWord ? space : 0) + word;
        if (wrapWidth > 0 && x > wrapWidth) {
            int extra = int(std::ceil(x / wrapWidth)) - 1;
            lines += extra;
            x -= float(extra) * wrapWidth;
        }
        lineHasWord = true;
        word = 0;
    };
    for (char32_t c : Utf8::Decode(plainText)) {
        if (c == U'\n') {
            placeWord();
            ++lines;
            x = 0;
            lineHasWord = false;
        } else if (c == U' ' || c == U'\t') {
            placeWord();
        } else if (c != U'\r') {
            word += letter;
        }
    }
    placeWord();
    return float(lines) * LINE_SKIP * fontSize;
}

}
