#include "engine/core/Utf8.h"
#include "engine/core/Utf8Sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

namespace {

struct SequenceCase {
    const char* name;
    std::string text;
    // The first sequence's code point and length; length 0: the text starts with none.
    char32_t codePoint;
    std::size_t length;
};

// The edges of every rule: the first and last code point of each length, the overlong forms just
// below them, the surrogates and the first code point past U+10FFFF, cut and stray bytes.
const SequenceCase SEQUENCES[] = {
    { "ASCII", "A", U'A', 1 },
    { "NUL", std::string(1, '\0'), 0, 1 },
    { "last of one byte", "\x7F", 0x7F, 1 },
    { "first of two bytes", "\xC2\x80", 0x80, 2 },
    { "Cyrillic", "\xD0\x98", 0x418, 2 },
    { "last of two bytes", "\xDF\xBF", 0x7FF, 2 },
    { "first of three bytes", "\xE0\xA0\x80", 0x800, 3 },
    { "last before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3 },
    { "first after the surrogates", "\xEE\x80\x80", 0xE000, 3 },
    { "last of three bytes", "\xEF\xBF\xBF", 0xFFFF, 3 },
    { "first of four bytes", "\xF0\x90\x80\x80", 0x10000, 4 },
    { "U+10FFFF", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4 },
    { "a good sequence before a stray byte", "\xD0\x98\x80", 0x418, 2 },
    { "empty", "", 0, 0 },
    { "overlong two bytes (C0)", "\xC0\xAF", 0, 0 },
    { "overlong two bytes (C1)", "\xC1\xBF", 0, 0 },
    { "overlong three bytes", "\xE0\x9F\xBF", 0, 0 },
    { "overlong four bytes", "\xF0\x8F\xBF\xBF", 0, 0 },
    { "first surrogate", "\xED\xA0\x80", 0, 0 },
    { "last surrogate", "\xED\xBF\xBF", 0, 0 },
    { "past U+10FFFF", "\xF4\x90\x80\x80", 0, 0 },
    { "lead past U+10FFFF (F5)", "\xF5\x80\x80\x80", 0, 0 },
    { "lead FF", "\xFF", 0, 0 },
    { "stray continuation", "\x80", 0, 0 },
    { "cut two bytes", "\xD0", 0, 0 },
    { "cut four bytes", "\xF0\x90\x80", 0, 0 },
    { "ASCII in place of a continuation", "\xE2\x82"
                                          "A",
        0, 0 },
    { "a lead in place of a continuation", "\xE2\xC2\x80", 0, 0 },
};

}

TEST(Utf8Test, TheFirstSequenceFollowsTheOverlongSurrogateAndRangeRules)
{
    for (const SequenceCase& c : SEQUENCES) {
        SCOPED_TRACE(c.name);
        Utf8::Sequence sequence = Utf8::First(c.text);
        EXPECT_EQ(sequence.length, c.length);
        EXPECT_EQ(std::uint32_t(sequence.codePoint), std::uint32_t(c.codePoint));
        // A text is valid exactly when each of its sequences is; one sequence alone is valid when
        // it is all of the text.
        EXPECT_EQ(Utf8::IsValid(c.text), c.text.empty() || sequence.length == c.text.size());
    }
}

TEST(Utf8Test, DecodingReplacesEachByteThatStartsNoSequence)
{
    // Every well-formed sequence decodes to its code point; each byte of a malformed one reads as
    // U+FFFD and the next byte is read afresh, so a good character after damage is kept.
    for (const SequenceCase& c : SEQUENCES) {
        SCOPED_TRACE(c.name);
        std::vector<char32_t> points = Utf8::Decode(c.text);
        ASSERT_FALSE(c.text.empty() && !points.empty());
        if (c.text.empty())
            continue;
        EXPECT_EQ(std::uint32_t(points.front()), std::uint32_t(c.length ? c.codePoint : U'\uFFFD'));
    }
    EXPECT_EQ(Utf8::Decode("\xE2\x82"
                           "A"),
        (std::vector<char32_t> { 0xFFFD, 0xFFFD, U'A' }));
    EXPECT_EQ(Utf8::Decode("\xED\xA0\x80\xD0\x98"), (std::vector<char32_t> { 0xFFFD, 0xFFFD, 0xFFFD, 0x418 }));
    EXPECT_EQ(Utf8::Decode("a\xF4\x8F\xBF\xBF"
                           "b"),
        (std::vector<char32_t> { U'a', 0x10FFFF, U'b' }));
}

TEST(Utf8Test, TheRulesHoldAtCompileTime)
{
    static_assert(Utf8::First("\xF4\x8F\xBF\xBF").codePoint == 0x10FFFF);
    static_assert(!Utf8::IsValid("\xED\xA0\x80"));
    static_assert(Utf8::IsValid("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"));
}
