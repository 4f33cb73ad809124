/*
 * Pins how the JSON text of the players table becomes a list: newest first, equal times in the
 * order of the text, one entry for each key. The order and the failures are tested through
 * NetworkController::ParseTable, while the tests of single bad records use PlayersTable::Parse,
 * which also returns what was skipped and why. A text that is no table fails as a whole, whereas a
 * bad record inside a table costs only itself. The tests share no state and need no network.
 */
#include "app/community/NetworkController.h"
#include "app/community/PlayersTable.h"

#include <gtest/gtest.h>

namespace {

// Reduces a parsed table to its names, so that a test compares the whole order at once. Meant for
// texts that are expected to parse.
std::vector<std::string> Names(const std::string& text)
{
    auto records = NetworkController::ParseTable(text);
    EXPECT_TRUE(records) << records.GetError().message;
    std::vector<std::string> names;
    for (auto& record : *records)
        names.push_back(record.name);
    return names;
}

TEST(NetworkControllerTest, TheTableIsOrderedByTimeAndEqualTimesKeepTheAnswersOrder)
{
    EXPECT_EQ(Names(R"({"a":{"name":"a","time":10},"b":{"name":"b","time":30},"c":{"name":"c","time":20}})"),
        (std::vector<std::string> { "b", "c", "a" }));
    // "bob" leads with 9, and the three with 5 stay as written. Reading the object into a map
    // sorted by key would give amy, kim, zed instead.
    EXPECT_EQ(Names(R"({"zed":{"name":"zed","time":5},"amy":{"name":"amy","time":5},"bob":{"name":"bob","time":9},"kim":{"name":"kim","time":5}})"),
        (std::vector<std::string> { "bob", "zed", "amy", "kim" }));
    // The "name" deep inside "inner" must neither replace the name "x" nor add a player.
    EXPECT_EQ(Names(R"({"x":{"name":"x","time":1,"inner":{"deep":{"name":"no"}}},"y":{"name":"y","time":1}})"),
        (std::vector<std::string> { "x", "y" }));
    EXPECT_EQ(Names(R"( { "q\"x,{" : {"name":"q\"x","time":1}, "\u0436" : {"name":"ж","time":1}, "a":{"name":"a","time":1} } )"),
        (std::vector<std::string> { "q\"x", "ж", "a" }));
}

// Beyond sixteen equal keys an unstable sort reorders them, so this table is long enough to tell.
TEST(NetworkControllerTest, ManyEqualTimesKeepTheAnswersOrder)
{
    std::string text = R"({"low":{"name":"low","time":1})";
    std::vector<std::string> expected { "top" };
    // 17 and 40 share no factor, so i * 17 % 40 gives each number from 0 to 39 once: p0, p17, p34,
    // p11 and so on.
    for (int i = 0; i < 40; ++i) {
        // Names out of alphabetical order, so that no other ordering gives the same list.
        std::string name = "p" + std::to_string(i * 17 % 40);
        text += ",\"" + name + "\":{\"name\":\"" + name + "\",\"time\":5}";
        if (i == 20)
            text += R"(,"top":{"name":"top","time":9})";
        expected.push_back(name);
    }
    // "low" opens the text but has time 1, so it has to fall behind all forty with time 5, while
    // "top" with time 9 rises from the middle to the front.
    expected.push_back("low");
    EXPECT_EQ(Names(text + "}"), expected);
}

TEST(NetworkControllerTest, ARepeatedPlayerKeepsItsFirstPlaceWithItsLastRecord)
{
    // The second "a" replaces the record but not the place: "A" still comes before "b", although
    // its text follows it.
    EXPECT_EQ(Names(R"({"a":{"name":"a","time":1},"b":{"name":"b","time":1},"a":{"name":"A","time":1}})"),
        (std::vector<std::string> { "A", "b" }));
    // Only the record that stays is read: an unreadable one given first does not count.
    EXPECT_EQ(Names(R"({"a":{"name":5},"a":{"name":"x"}})"), (std::vector<std::string> { "x" }));
    // The same rule holds inside a record, where the last "name" wins, and the nested list between
    // the two has to be passed over.
    EXPECT_EQ(Names(R"({"a":{"name":"a","tags":[1,[2,{"x":3}]],"name":"z","time":2}})"), (std::vector<std::string> { "z" }));
}

TEST(NetworkControllerTest, FailuresSayWhatWasFound)
{
    // The message names the JSON type that was found. Text after a complete value makes the whole
    // answer unreadable, even though the table before it is fine.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        { "[{\"name\":\"a\"}]", "the answer holds no table of players, got array" },
        { "5", "the answer holds no table of players, got number" },
        { "{\"a\":{\"name\":\"a\"}} x", "the answer is not JSON" },
    };
    for (auto& c : cases) {
        auto records = NetworkController::ParseTable(c.text);
        ASSERT_FALSE(records) << c.text;
        EXPECT_EQ(records.GetError().message, c.message) << c.text;
    }
}

TEST(NetworkControllerTest, MissingMembersReadAsZeroAndUnreadableTablesFail)
{
    auto records = NetworkController::ParseTable(R"({"amy":{"name":"amy","guid":"g","time":3}})");
    ASSERT_TRUE(records);
    EXPECT_EQ((*records)[0].likes, 0);
    // Only a bare null stands for an empty table: the text "null" in quotes and a null with
    // something after it both fail, as does an empty answer.
    for (const char* text : { "[]", "5", "\"null\"", "{\"a\":", "null x", "" })
        EXPECT_FALSE(NetworkController::ParseTable(text)) << text;
}

// One bad record among good ones: the good ones are listed in their order, the bad one is named
// with what is wrong with it.
TEST(NetworkControllerTest, ABadRecordIsSkippedAndTheOthersListed)
{
    // 3000000000 is whole and positive but above 2147483647, the largest signed 32-bit number.
    // 1e39 fits a double but not a float, which ends near 3.4e38.
    struct Case {
        const char* record;
        const char* reason;
    } cases[] = {
        { "5", "a player record is a JSON object, got number" },
        { "\"text\"", "a player record is a JSON object, got string" },
        { "[1,2]", "a player record is a JSON object, got array" },
        { "true", "a player record is a JSON object, got boolean" },
        { R"({"likes":"many"})", R"(a player's "likes" is a whole number from 0 up, got "many")" },
        { R"({"likes":1.5})", R"(a player's "likes" is a whole number from 0 up, got 1.5)" },
        { R"({"likes":-1})", R"(a player's "likes" is a whole number from 0 up, got -1)" },
        { R"({"likes":3000000000})", R"(a player's "likes" is a whole number from 0 up, got 3000000000)" },
        { R"({"time":-3})", R"(a player's "time" is a number of seconds from 0 up, got -3)" },
        { R"({"time":1e39})", R"(a player's "time" is a number of seconds from 0 up, got 1e+39)" },
        { R"({"time":[1]})", R"(a player's "time" is a number of seconds from 0 up, got [1])" },
        { R"({"name":5})", R"(a player's "name" is a text, got 5)" },
        { R"({"name":"bad","guid":{"x":1}})", R"(a player's "guid" is a text, got {"x":1})" },
    };
    for (auto& c : cases) {
        // The bad record stands between two good ones given oldest first, so the result shows both
        // that reading goes on after it and that the rest is still sorted.
        std::string text = std::string(R"({"low":{"name":"low","time":1},"bad":)") + c.record + R"(,"high":{"name":"high","time":9}})";
        auto table = PlayersTable::Parse(text);
        ASSERT_TRUE(table) << c.record << ": " << table.GetError().message;
        ASSERT_EQ(table->records.size(), 2u) << c.record;
        EXPECT_EQ(table->records[0].name, "high") << c.record;
        EXPECT_EQ(table->records[1].name, "low") << c.record;
        ASSERT_EQ(table->skipped.size(), 1u) << c.record;
        EXPECT_EQ(table->skipped[0].key, "bad");
        EXPECT_EQ(table->skipped[0].reason, c.reason);
    }
    // Only bad records: an empty list, not a failure.
    auto table = PlayersTable::Parse(R"({"a":5,"b":{"likes":"many"}})");
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->records.empty());
    EXPECT_EQ(table->skipped.size(), 2u);
}

// The database answers null for a location without data: a table nobody has joined yet.
TEST(NetworkControllerTest, AnEmptyTableIsNoPlayers)
{
    // Blanks around null do not matter, and an object without members means the same as null.
    for (const char* text : { "null", " null\n", "{}" }) {
        auto records = NetworkController::ParseTable(text);
        ASSERT_TRUE(records) << text << ": " << records.GetError().message;
        EXPECT_TRUE(records->empty()) << text;
    }
}

}
