/*
 * Lays out text with real fonts and checks how it is split into lines and styled runs. Each test
 * builds a layout through one helper, then compares the joined run texts and the measured widths.
 * Relations between widths are tested instead of fixed pixel values.
 */
#include "engine/backend/sdl/SdlLibraries.h"
#include "engine/backend/sdl/TextLayout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace Engine::Sdl;

namespace {

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The libraries are opened before the font library is created, since fonts cannot be
        // loaded until the font code is initialised.
        auto opened = SdlLibraries::Open(0);
        ASSERT_TRUE(opened) << opened.GetError().message;
        libraries.emplace(std::move(*opened));
        fonts.emplace();
    }
    void TearDown() override
    {
        // Fonts go first, because they must be closed while the library that opened them is still
        // running. Resetting an empty optional does nothing, so this also works after a failed
        // SetUp.
        fonts.reset();
        libraries.reset();
    }

    // A wrapWidth of 0 turns wrapping off. The other options are fixed, so widths from separate
    // calls can be compared.
    TextLayout Build(const std::string& text, bool rich, int wrapWidth)
    {
        return TextLayout::Build(*fonts, text, { rich, false, 40, wrapWidth });
    }

    static std::string LineText(const TextLayout::Line& line)
    {
        std::string text;
        for (auto& run : line.runs)
            text += run.text;
        return text;
    }

    std::optional<SdlLibraries> libraries;
    std::optional<FontLibrary> fonts;
};

}

TEST_F(TextLayoutTest, LineBreaksComeFromNewlinesAndRichBreakTags)
{
    // A break tag counts only in rich text, an unknown tag stays as written, and empty text still
    // yields one empty line.
    struct Case {
        const char* text;
        bool rich;
        std::vector<std::string> lines;
    } cases[] = {
        { "Вдох\nВыдох", false, { "Вдох", "Выдох" } },
        { "Вдох<br>Выдох", true, { "Вдох", "Выдох" } },
        { "Вдох<br>Выдох", false, { "Вдох<br>Выдох" } },
        { "a <c> b", true, { "a <c> b" } },
        { "", false, { "" } },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        TextLayout layout = Build(testCase.text, testCase.rich, 0);
        ASSERT_EQ(layout.lines.size(), testCase.lines.size());
        for (std::size_t i = 0; i < layout.lines.size(); ++i)
            EXPECT_EQ(LineText(layout.lines[i]), testCase.lines[i]);
    }
}

TEST_F(TextLayoutTest, WrappingBreaksAtSpacesWithinTheWidthAndKeepsEveryWord)
{
    const std::string text = "Дышите спокойно и ровно, не торопясь, breathe slowly and evenly";
    TextLayout single = Build(text, false, 0);
    ASSERT_EQ(single.lines.size(), 1u);
    TextLayout wrapped = Build(text, false, 400);
    EXPECT_GT(wrapped.lines.size(), 2u);
    std::string joined;
    for (auto& line : wrapped.lines) {
        EXPECT_LE(line.width, 400);
        std::string lineText = LineText(line);
        EXPECT_NE(lineText.front(), ' ') << "a wrapped line does not start with the space that broke it";
        // Trailing spaces are cut and one space is put back between lines, which restores the
        // original only if no word was lost or repeated.
        joined += (joined.empty() ? "" : " ") + lineText.substr(0, lineText.find_last_not_of(' ') + 1);
    }
    EXPECT_EQ(joined, text);
    // Every line but the last adds one line skip and the last adds its full height, so three lines
    // make two skips plus one height.
    EXPECT_EQ(wrapped.Height(), wrapped.lineSkip * int(wrapped.lines.size() - 1) + wrapped.lineHeight);
}

TEST_F(TextLayoutTest, AWordLongerThanTheLineBreaksBetweenWholeCharacters)
{
    const std::string word = "Достопримечательность";
    TextLayout layout = Build(word, false, 120);
    EXPECT_GT(layout.lines.size(), 1u);
    std::string joined;
    for (auto& line : layout.lines) {
        EXPECT_LE(line.width, 120);
        // Pieces are joined without a separator, since a break inside a word must neither add nor
        // drop anything.
        joined += LineText(line);
    }
    EXPECT_EQ(joined, word) << "no character is split or lost";
}

TEST_F(TextLayoutTest, BoldTagsMakeBoldRuns)
{
    TextLayout layout = Build("Дышите <b>спокойно</b> сейчас", true, 0);
    ASSERT_EQ(layout.lines.size(), 1u);
    auto& runs = layout.lines[0].runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].style, FontStyle::Regular);
    EXPECT_EQ(runs[1].text, "спокойно");
    EXPECT_EQ(runs[1].style, FontStyle::Bold);
    EXPECT_EQ(runs[2].text, " сейчас");
    // The space before the tag belongs to the first run, so the bold run starts exactly where that
    // run ends.
    EXPECT_EQ(runs[1].x, runs[0].width);
    // Despite its name, this is the same word in the regular style, used as the narrower
    // reference.
    TextLayout plainBold = Build("спокойно", false, 0);
    EXPECT_LT(plainBold.Width(), runs[1].width) << "bold letters are wider";
}
