/*
 * Turns pattern sets into JSON text and back, with strings alone and no file on disk. Decode gives
 * either the whole set or an error whose message tells the place and the reason, so a text with
 * one bad pattern yields no patterns at all. Encode does not hold a set to the limits, which lets
 * a test make a text that Decode must refuse.
 */
#include "app/own/OwnPatterns.h"
#include "app/own/PatternFile.h"

#include <gtest/gtest.h>

#include <string>

using Own::BreathPattern;
using Own::LengthUnit;
using Own::PatternFile;
using Own::PatternSet;

TEST(PatternFileTest, EncodedSetsDecodeToTheSameSet)
{
    // Index 2 is chosen, not the first, so that a choice lost on the way would show.
    PatternSet set { Own::OwnPatterns::Presets({ "Квадрат", "4-7-8", "Ровное", "Долгий выдох" }), 2 };
    auto decoded = PatternFile::Decode(PatternFile::Encode(set));
    ASSERT_TRUE(decoded) << decoded.GetError().message;
    EXPECT_EQ(*decoded, set);
    // With no patterns there is nothing for the choice to point at, and the set must still decode.
    auto empty = PatternFile::Decode(PatternFile::Encode({}));
    ASSERT_TRUE(empty) << empty.GetError().message;
    EXPECT_TRUE(empty->patterns.empty());
}

TEST(PatternFileTest, ADamagedFileIsRefusedWholeWithWhereItIsWrong)
{
    // Builds a whole document around a list of patterns. The head can be replaced to spoil the
    // format, version or choice while the patterns stay valid; it ends with a comma because the
    // patterns follow it.
    auto document = [](const std::string& patterns, const std::string& head = R"("format": "kelvara-patterns", "version": 1, )") {
        return "{" + head + R"("patterns": [)" + patterns + "]}";
    };
    // A valid pattern, so a row that uses it once fails for its head alone. Used twice, it makes
    // the second one, patterns[1], a duplicate.
    const std::string good = R"({"name": "A", "inhale": 4, "holdIn": 4, "exhale": 4, "holdOut": 4, "repetitions": 10})";
    // The error is only a part of the message. Where it is just a place, such as "chosen:", the
    // rest of the wording is left open.
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        { "", "not JSON" },
        { "{\"format\": \"kelvara-patterns\", \"vers", "not JSON" },
        { "[]", "not a JSON object" },
        { document(good, R"("version": 1, )"), "format:" },
        { document(good, R"("format": "kelvara-patterns", "version": 2, )"), "version: not 1" },
        { document(good, R"("format": "kelvara-patterns", "version": "1", )"), "version: not 1" },
        { R"({"format": "kelvara-patterns", "version": 1, "patterns": {}})", "patterns: missing or not a list" },
        { document("1"), "patterns[0].not an object" },
        { document(good + "," + good), "patterns[1]: another pattern has this name" },
        { document(R"({"name": "A", "inhale": 4, "holdIn": 4, "exhale": 4, "repetitions": 10})"), "patterns[0].holdOut: missing" },
        { document(R"({"name": "A", "inhale": 4.25, "holdIn": 4, "exhale": 4, "holdOut": 4, "repetitions": 10})"), "patterns[0].inhale: not a whole number of half seconds" },
        { document(R"({"name": "A", "inhale": 1e300, "holdIn": 4, "exhale": 4, "holdOut": 4, "repetitions": 10})"), "patterns[0].inhale:" },
        { document(R"({"name": "A", "inhale": 31, "holdIn": 4, "exhale": 4, "holdOut": 4, "repetitions": 10})"), "patterns[0]: the inhale is not 1 to 30 s" },
        { document(R"({"name": "A", "inhale": 4, "holdIn": 4, "exhale": 4, "holdOut": 4})"), "patterns[0].needs one of repetitions and minutes" },
        { document(R"({"name": "A", "inhale": 4, "holdIn": 4, "exhale": 4, "holdOut": 4, "repetitions": 1, "minutes": 1})"), "needs one of" },
        { document(R"({"name": "A", "inhale": 4, "holdIn": 4, "exhale": 4, "holdOut": 4, "minutes": 61})"), "the minutes are not 1 to 60" },
        { document(R"({"name": 5, "inhale": 4, "holdIn": 4, "exhale": 4, "holdOut": 4, "repetitions": 10})"), "patterns[0].name:" },
        { document(good, R"("format": "kelvara-patterns", "version": 1, "chosen": 1, )"), "chosen: not the index of a pattern" },
        { document(good, R"("format": "kelvara-patterns", "version": 1, "chosen": -1, )"), "chosen:" },
        { std::string(PatternFile::MAX_SIZE + 1, ' '), "larger than" },
    };
    // Some rows hold edges that are easy to lose. 4.25 s would be 8.5 halves, and 1e300 is far too
    // large for an int, so it must be refused before it is converted. With one pattern only index
    // 0 can be chosen. The text of spaces is not JSON either, but its size must be what is
    // reported.
    for (const auto& c : cases) {
        auto decoded = PatternFile::Decode(c.text);
        // Stops before the error is read from a result that has none. The text is cut to 200
        // characters because the last case is larger than the size limit.
        ASSERT_FALSE(decoded) << c.text.substr(0, 200);
        EXPECT_NE(decoded.GetError().message.find(c.error), std::string::npos) << decoded.GetError().message << " for " << c.text.substr(0, 200);
    }
}

TEST(PatternFileTest, AtMostTwoHundredPatterns)
{
    PatternSet set;
    // Makes 201 patterns, one too many. Their names differ, or a duplicate name could be the
    // reason for the refusal.
    for (int i = 0; i < 201; ++i)
        set.patterns.push_back({ "P" + std::to_string(i), { 8, 0, 8, 0 }, LengthUnit::Repetitions, 1 });
    auto refused = PatternFile::Decode(PatternFile::Encode(set));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.GetError().message, "patterns: more than 200");
    // Now exactly 200, the largest count allowed.
    set.patterns.pop_back();
    auto text = PatternFile::Encode(set);
    // A full set must also stay below the size limit, or Decode would refuse what Encode wrote.
    EXPECT_LT(text.size(), PatternFile::MAX_SIZE);
    EXPECT_TRUE(PatternFile::Decode(text));
}
