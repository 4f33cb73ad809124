/*
 * Runs the real font chain over names in many scripts and checks that each visible character is
 * drawn by a font that has it, that sample characters land at the expected place in the chain, and
 * that missing fallback fonts cost one warning each. Layout splits a line into runs, and a run's
 * style and face are what FontSet::Get needs to fetch the font that draws it.
 */
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/render/FontSet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Engine;

namespace {

// Names as players write them, in every script the chain is for.
const char* const NAMES[] = { "Marina Kowalska", "Светлана Орлова", "Νίκος Παππάς", "محمد علي", "שלום", "王小明", "さくら 山田", "김민준",
    "Anna 🌿 ❤️ 👍🏽" };

// Characters that draw nothing of their own.
bool DrawsNothing(char32_t c) { return c == U' ' || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF); }

// The coverage a font gives a character it has no glyph for (U+0378 is unassigned): its box.
std::vector<std::uint8_t> MissingGlyphOf(Font& font) { return font.Render("\u0378").alpha; }

}

TEST(FontChainTest, EveryCharacterOfANameIsDrawnByAFontThatHasItsGlyph)
{
    FontSet fonts;
    for (const char* name : NAMES) {
        for (bool bold : { false, true }) {
            SCOPED_TRACE(std::string(name) + (bold ? " bold" : ""));
            TextLayout layout = fonts.Layout(name, { .bold = bold, .pixelSize = 40 });
            ASSERT_EQ(layout.lines.size(), 1u);
            Font* first = fonts.Get(40, StyleOf(bold, false));
            ASSERT_NE(first, nullptr);
            // An unassigned character yields the font's missing-glyph picture. Drawn characters
            // are compared with it, since a box also has non-empty coverage and would pass a plain
            // emptiness check.
            auto box = MissingGlyphOf(*first);
            ASSERT_FALSE(box.empty());
            for (auto& run : layout.lines[0].runs) {
                Font* font = fonts.Get(40, run.style, run.face);
                ASSERT_NE(font, nullptr) << "the font at place " << run.face << " of the chain";
                // Fonts may have different boxes, so both are compared: the first font's shows
                // that the run's face was ignored, the run's own font's shows that the chain chose
                // a font without the glyph.
                auto ownBox = MissingGlyphOf(*font);
                for (char32_t c : Utf8::Decode(run.text)) {
                    if (DrawsNothing(c))
                        continue;
                    SCOPED_TRACE("U+" + std::to_string(unsigned(c)));
                    EXPECT_TRUE(font->Provides(c));
                    auto drawn = font->Render(Utf8::Encode(c)).alpha;
                    EXPECT_FALSE(drawn.empty());
                    EXPECT_NE(drawn, box) << "drawn as the first font's missing-glyph box";
                    EXPECT_NE(drawn, ownBox) << "drawn as its font's missing-glyph box";
                }
            }
        }
    }
}

TEST(FontChainTest, EachScriptGoesToItsFontOfTheChain)
{
    struct Case {
        const char* text;
        int face;
    } cases[] = { { "Ж", 0 }, { "λ", 0 }, { "م", 0 }, { "ש", 0 }, { "明", 1 }, { "さ", 1 }, { "김", 1 }, { "🌿", 2 } };
    FontSet fonts;
    // Faces are places in the chain, counted from 0; the ideographs, kana and hangul share place
    // 1.
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(fonts.FaceOf(Utf8::Decode(testCase.text)[0], FontStyle::Regular), testCase.face);
    }
}

TEST(FontChainTest, AMissingFallbackFontIsLoggedOnceAndTheRestIsDrawn)
{
    // The process id in the name keeps test processes running at the same time apart.
    auto empty = std::filesystem::temp_directory_path() / ("kelvara-no-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    ::setenv("KELVARA_FALLBACK_FONT_DIR", empty.c_str(), 1);
    std::vector<std::string> warnings;
    int sink = Log::AddSink([&](LogLevel level, std::string_view message) {
        if (level == LogLevel::Warning)
            warnings.emplace_back(message);
    });
    {
        // The variable must be set before the FontSet exists, and the inner block ends the set's
        // life while the sink still listens and the variable is still set.
        FontSet fonts;
        // Three different sizes, 30 to 32, ask for three separate layouts, so a warning given per
        // size would be counted three times.
        for (int i = 0; i < 3; ++i) {
            TextLayout layout = fonts.Layout("Anna 王小明", { .pixelSize = 30 + i });
            ASSERT_EQ(layout.lines.size(), 1u);
            // What the first font has is drawn; the ideographs are its boxes, in its run.
            ASSERT_EQ(layout.lines[0].runs.size(), 1u);
            EXPECT_EQ(layout.lines[0].runs[0].face, 0);
            EXPECT_GT(layout.lines[0].width, 0);
        }
    }
    Log::RemoveSink(sink);
    ::unsetenv("KELVARA_FALLBACK_FONT_DIR");
    std::filesystem::remove_all(empty);
    int cjk = 0, symbols = 0;
    for (auto& warning : warnings) {
        cjk += warning.find("fonts-noto-cjk") != std::string::npos;
        symbols += warning.find("fonts-symbola") != std::string::npos;
    }
    // The text has no emoji, yet the symbol font's warning is expected as well as the CJK one.
    EXPECT_EQ(cjk, 1) << "one line for the missing CJK font";
    EXPECT_EQ(symbols, 1) << "one line for the missing symbol font";
}
