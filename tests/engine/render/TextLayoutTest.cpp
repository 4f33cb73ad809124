#include "engine/render/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

namespace {

// A chain of three fonts: kana, hangul and ideographs are in the second, emoji in the third,
// everything else in the first. Every character is 10 pixels wide.
class ChainFonts : public TextLayout::Fonts {
public:
    int Measure(const TextLayout::Run& run) override
    {
        int characters = 0;
        for (char c : run.text)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        ++measured;
        return 10 * characters;
    }
    int FaceOf(char32_t c, FontStyle) override
    {
        ++looked;
        if ((c >= 0x3040 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF))
            return 1;
        return c >= 0x1F000 ? 2 : 0;
    }
    int measured = 0;
    int looked = 0;
};

// A line's runs in the order they are drawn, left to right: "face<text>" with "<" for a run shaped
// right to left.
std::string Shown(const TextLayout::Line& line)
{
    std::string shown;
    for (auto& run : line.runs)
        shown += (shown.empty() ? "" : "|") + std::to_string(run.face) + (run.rightToLeft ? "<" : "") + run.text;
    return shown;
}

}

TEST(TextLayoutTest, RunsSplitWhereTheFontOrTheDirectionChangesAndRightToLeftRunsArePlacedReversed)
{
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        // One font, one run, as before the chain.
        { "Marina 42", "0Marina 42" },
        { "Светлана Орлова", "0Светлана Орлова" },
        { "王小明", "1王小明" },
        // A space goes to the first font; the ideographs to the second.
        { "さくら 山田", "1さくら|0 |1山田" },
        { "Anna 🌿", "0Anna |2🌿" },
        // A variation selector, a skin tone and a joined sequence stay with the emoji's font.
        { "❤️", "0❤️" },
        { "👍🏽 ok", "2👍🏽|0 ok" },
        { "👨‍👩‍👧", "2👨‍👩‍👧" },
        // A combining mark stays with its letter.
        { "Zoë", "0Zoë" },
        // Right-to-left text is one run shaped right to left, spaces between its words included.
        { "محمد علي", "0<محمد علي" },
        // Numbers after it are placed with it, on its left, and read left to right.
        { "محمد 42", "042|0<محمد " },
        { "محمد 42 علي", "0<علي|0 |042|0<محمد " },
        // Spaces between it and left-to-right text stay between them.
        { "Zoë محمد", "0Zoë |0<محمد" },
        { "محمد abc", "0<محمد|0 |0abc" },
        { "Ali محمد علي Omar", "0Ali |0<محمد علي|0 |0Omar" },
        { "李 שלום", "1李|0 |0<שלום" },
        // Numbers before it read with the left-to-right text.
        { "42 محمد", "042 |0<محمد" },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        ChainFonts fonts;
        TextLayout layout = TextLayout::Build(fonts, 48, 47, testCase.text, {});
        ASSERT_EQ(layout.lines.size(), 1u);
        EXPECT_EQ(Shown(layout.lines[0]), testCase.shown);
        // Runs lie side by side and the line is as wide as they are.
        int x = 0;
        for (auto& run : layout.lines[0].runs) {
            EXPECT_EQ(run.x, x);
            x += run.width;
        }
        EXPECT_EQ(layout.lines[0].width, x);
    }
}

TEST(TextLayoutTest, RightToLeftRunsNameTheirScript)
{
    ChainFonts fonts;
    TextLayout layout = TextLayout::Build(fonts, 48, 47, "שלום محمد", {});
    ASSERT_EQ(layout.lines.size(), 1u);
    std::vector<std::string_view> scripts;
    for (auto& run : layout.lines[0].runs)
        scripts.push_back(run.script);
    EXPECT_EQ(scripts, (std::vector<std::string_view> { "Arab", "Hebr" })) << "placed right to left: the Arabic word on the left";
}

TEST(TextLayoutTest, WrappedLinesOfMixedScriptsSplitIntoRunsOnEachLine)
{
    ChainFonts fonts;
    TextLayout layout = TextLayout::Build(fonts, 48, 47, "王小明 Anna 🌿", { .wrapWidth = 60 });
    std::vector<std::string> lines;
    for (auto& line : layout.lines)
        lines.push_back(Shown(line));
    EXPECT_EQ(lines, (std::vector<std::string> { "1王小明", "0Anna |2🌿" }));
}

TEST(TextLayoutTest, AsciiTextAsksNoFontForCoverage)
{
    ChainFonts fonts;
    TextLayout::Build(fonts, 48, 47, "<b>Training time: 1:2:5</b> \nLikes: <b>4</b>", { .rich = true, .wrapWidth = 300 });
    EXPECT_EQ(fonts.looked, 0);
    EXPECT_GT(fonts.measured, 0);
}
