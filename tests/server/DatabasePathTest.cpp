/*
 * Checks how text becomes a list of database keys and which keys are refused. FromUrlPath splits
 * and percent-decodes the path of a request, FromRelative takes its text literally, and both apply
 * the rules for characters. The remaining tests cover the limits on size and depth and the
 * comparison of one path with another.
 */
#include "server/DatabasePath.h"

#include <gtest/gtest.h>

namespace Server {

namespace {

// A refused path records a failure and gives an empty list, so the calling test can go on.
std::vector<std::string> KeysOf(std::string_view rawPath)
{
    auto path = DatabasePath::FromUrlPath(rawPath);
    EXPECT_TRUE(path.HasValue()) << rawPath;
    return path ? path->Keys() : std::vector<std::string> {};
}

}

TEST(DatabasePathTest, RepeatedAndTrailingSlashesActAsOneSeparator)
{
    EXPECT_EQ(KeysOf("//players//abcd/"), (std::vector<std::string> { "players", "abcd" }));
    EXPECT_TRUE(KeysOf("/").empty());
    EXPECT_TRUE(KeysOf("").empty());
}

TEST(DatabasePathTest, SegmentsArePercentDecodedExactlyOnce)
{
    EXPECT_EQ(KeysOf("/players/%D0%B8%D0%B2%D0%B0%D0%BD"), (std::vector<std::string> { "players", "иван" }));
    // %25 becomes % and the 41 after it stays; decoding twice would give "aA". A plus sign is not
    // turned into a space.
    EXPECT_EQ(KeysOf("/a%2541"), (std::vector<std::string> { "a%41" }));
    EXPECT_EQ(KeysOf("/a%20b+c"), (std::vector<std::string> { "a b+c" }));
}

TEST(DatabasePathTest, RefusesKeysTheHostedDatabaseRefuses)
{
    // The rules apply to the decoded key, so %2F is refused as a slash inside a key and not taken
    // as a separator. Broken escapes and bytes that are not UTF-8 are refused too.
    const char* refused[] = {
        "/a%2Fb",
        "/a%2fb",
        "/a.b",
        "/a%2Eb",
        "/a$b",
        "/a%24b",
        "/a%23b",
        "/a[b",
        "/a%5Bb",
        "/a]b",
        "/a%5Db",
        "/a%01b",
        "/a%1Fb",
        "/a%7Fb",
        "/a%ZZ",
        "/a%4",
        "/a%",
        "/%FF",
        "/%C0%AF",
        "/%ED%A0%80",
    };
    for (const char* rawPath : refused)
        EXPECT_FALSE(DatabasePath::FromUrlPath(rawPath).HasValue()) << rawPath;
}

TEST(DatabasePathTest, AKeyOfMalformedUtf8IsRefusedAsSuch)
{
    // Overlong, surrogate, past U+10FFFF, cut; U+10FFFF itself is a key.
    for (const char* key : { "a\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xE2\x82" })
        EXPECT_EQ(DatabasePath::KeyError(key), "a key is not valid UTF-8") << key;
    // Empty text means that the key has no error.
    EXPECT_EQ(DatabasePath::KeyError("\xF4\x8F\xBF\xBF"), "");
}

TEST(DatabasePathTest, KeysMayBeUpTo768BytesAndPathsUpTo32Levels)
{
    EXPECT_TRUE(DatabasePath::FromUrlPath("/" + std::string(768, 'k')).HasValue());
    EXPECT_FALSE(DatabasePath::FromUrlPath("/" + std::string(769, 'k')).HasValue());
    std::string deep;
    // Builds exactly 32 levels; the check below adds the 33rd.
    for (int i = 0; i < 32; ++i)
        deep += "/k";
    EXPECT_TRUE(DatabasePath::FromUrlPath(deep).HasValue());
    EXPECT_FALSE(DatabasePath::FromUrlPath(deep + "/k").HasValue());
}

TEST(DatabasePathTest, RelativePathsAreNotDecoded)
{
    auto path = DatabasePath::FromRelative("players/a%2Fb");
    ASSERT_TRUE(path.HasValue());
    // The escape remains as three plain characters, yet a dot is still refused.
    EXPECT_EQ(path->Keys(), (std::vector<std::string> { "players", "a%2Fb" }));
    EXPECT_FALSE(DatabasePath::FromRelative("players/a.b").HasValue());
}

TEST(DatabasePathTest, ContainsItselfAndItsDescendantsOnly)
{
    auto players = *DatabasePath::FromRelative("players");
    EXPECT_TRUE(players.Contains(*DatabasePath::FromRelative("players")));
    EXPECT_TRUE(players.Contains(*DatabasePath::FromRelative("players/abcd")));
    // Whole keys are compared, not text: "playersx" merely begins with the same letters.
    EXPECT_FALSE(players.Contains(*DatabasePath::FromRelative("playersx")));
    // The root contains every path, but no path below it contains the root.
    EXPECT_FALSE(players.Contains(DatabasePath()));
    EXPECT_TRUE(DatabasePath().Contains(players));
    EXPECT_EQ(players.Child("abcd").Encoded(), "players/abcd");
    EXPECT_EQ(DatabasePath().ToString(), "/");
}

}
