/*
 * Pins the conversions between JSON as clients send it, as it is stored and as it is shown, and
 * the ordering that queries rely on. Normalize turns arrays into objects with index keys and drops
 * what is empty; Render goes the other way where the indexes are dense enough. The tests are
 * tables of inputs and exact results, without any store.
 */
#include "server/QueryFilter.h"
#include "server/TreeValue.h"

#include <gtest/gtest.h>

namespace Server {

using nlohmann::json;

TEST(TreeValueTest, NormalizeTurnsArraysIntoIndexedObjectsAndDropsEmptiness)
{
    auto stored = TreeValue::Normalize(json::parse(R"({"a": [1, null, {"x": null}, 4], "b": {}, "c": null, "d": {"e": {}}})"));
    ASSERT_TRUE(stored.HasValue());
    // Index 1 is null and index 2 becomes an empty object, so both go while 0 and 3 keep their
    // numbers. "d" goes too, because its only child is empty.
    EXPECT_EQ(*stored, json::parse(R"({"a": {"0": 1, "3": 4}})"));
    EXPECT_TRUE(TreeValue::Normalize(json::parse(R"({"b": {}, "c": [null]})"))->is_null());
}

TEST(TreeValueTest, NormalizeKeepsIntegersAndShortensIntegralFloats)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so integers must not pass through
    // one. 5.0 becomes 5, but 1e20 lies beyond 64 bits and stays a float, as does the largest
    // unsigned value, which exceeds the signed range.
    struct Case {
        const char* sent;
        const char* stored;
    } cases[] = {
        { "5", "5" },
        { "5.0", "5" },
        { "-0.0", "0" },
        { "12.5", "12.5" },
        { "0.1", "0.1" },
        { "12.300000190734863", "12.300000190734863" },
        { "1e300", "1e+300" },
        { "1e20", "1e+20" },
        { "9007199254740993", "9007199254740993" },
        { "-9223372036854775808", "-9223372036854775808" },
        { "18446744073709551615", "1.8446744073709552e+19" },
        { "true", "true" },
        { "\"5\"", "\"5\"" },
    };
    for (const auto& c : cases) {
        auto stored = TreeValue::Normalize(json::parse(c.sent));
        ASSERT_TRUE(stored.HasValue()) << c.sent;
        EXPECT_EQ(stored->dump(), c.stored) << c.sent;
    }
}

TEST(TreeValueTest, NormalizeRefusesBadKeysAtAnyDepth)
{
    EXPECT_FALSE(TreeValue::Normalize(json::parse(R"({"a": {"b.c": 1}})")).HasValue());
    EXPECT_FALSE(TreeValue::Normalize(json::parse(R"({"": 1})")).HasValue());
    EXPECT_FALSE(TreeValue::Normalize(json::parse(R"([{"$x": 1}])")).HasValue());
}

TEST(TreeValueTest, RenderShowsMostlyDenseIndexedObjectsAsArrays)
{
    // Two of three slots filled still give an array, with null in the gap; a lone "1", or two keys
    // spread over ten slots, stay an object. "01" is no index, because of its leading zero.
    EXPECT_EQ(TreeValue::Render(json::parse(R"({"0": "a", "1": "b", "2": "c"})")), json::parse(R"(["a", "b", "c"])"));
    EXPECT_EQ(TreeValue::Render(json::parse(R"({"0": "a", "2": "c"})")), json::parse(R"(["a", null, "c"])"));
    EXPECT_EQ(TreeValue::Render(json::parse(R"({"1": "a"})")), json::parse(R"({"1": "a"})"));
    EXPECT_EQ(TreeValue::Render(json::parse(R"({"0": "a", "9": "b"})")), json::parse(R"({"0": "a", "9": "b"})"));
    EXPECT_EQ(TreeValue::Render(json::parse(R"({"01": "a"})")), json::parse(R"({"01": "a"})"));
    EXPECT_EQ(TreeValue::Render(json::parse(R"({"p": {"0": 1, "1": 2}})")), json::parse(R"({"p": [1, 2]})"));
}

TEST(TreeValueTest, TextNestingDepthIgnoresBracketsInStrings)
{
    EXPECT_EQ(TreeValue::TextNestingDepth(R"({"a": [1, {"b": "[[[{{{"}]})"), 3u);
    // The escaped quote does not end the string, so the bracket after it is still text.
    EXPECT_EQ(TreeValue::TextNestingDepth(R"("\"[")"), 0u);
    // The brackets are never closed: the depth is counted from the text alone, without a
    // successful parse.
    EXPECT_EQ(TreeValue::TextNestingDepth(std::string(100000, '[')), 100000u);
}

TEST(TreeValueTest, IntegerKeysAreCanonical32BitIntegers)
{
    EXPECT_EQ(TreeValue::IntegerKey("-3"), -3);
    EXPECT_EQ(TreeValue::IntegerKey("0"), 0);
    EXPECT_EQ(TreeValue::IntegerKey("2147483647"), 2147483647);
    // 2147483648 is one past the largest 32-bit integer; the others are not how an integer is
    // written canonically.
    for (const char* key : { "-0", "01", "2147483648", "1a", "", "-", "+1" })
        EXPECT_FALSE(TreeValue::IntegerKey(key).has_value()) << key;
}

TEST(QueryFilterTest, IntegerKeysComeFirstAndValuesOrderByType)
{
    // Integer keys compare as numbers: as text, "10" would come before "2".
    EXPECT_LT(QueryFilter::CompareKeys("2", "10"), 0);
    EXPECT_LT(QueryFilter::CompareKeys("10", "a"), 0);
    EXPECT_LT(QueryFilter::CompareKeys("a", "b"), 0);
    // The order is null, false, true, numbers, then strings. Strings compare as text, which puts
    // "10" before "9".
    std::vector<json> ascending = { json(), json(false), json(true), json(-1.5), json(3), json("10"), json("9") };
    for (size_t i = 1; i < ascending.size(); ++i)
        EXPECT_LT(QueryFilter::CompareValues(ascending[i - 1], false, ascending[i], false), 0) << i;
    // The flag beside a value changes its rank: a null flagged true comes after a string, while an
    // unflagged null comes first.
    EXPECT_LT(QueryFilter::CompareValues(json("zzz"), false, json(), true), 0);
}

}
