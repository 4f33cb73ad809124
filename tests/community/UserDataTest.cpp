/*
 * Checks how database request URLs are put together and how a player record travels to JSON and
 * back. The URL tests first give CommunityModule::SetUp a base address, because DatabaseManager
 * builds its URLs on that shared setting, so a new URL test has to set its own base too. The
 * record tests need no set-up: they build or parse a UserData and compare its members and JSON
 * text.
 */
#include "app/community/CommunityModule.h"
#include "app/community/DatabaseManager.h"
#include "app/community/UserData.h"
#include "engine/services/Guid.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

TEST(DatabaseManagerTest, UrlManagerJoinsThePathAndAddsTheQueryOnlyWhenItIsNotBlank)
{
    // The base address is used as given: its closing slash meets the one before players, which is
    // why the expected URLs hold a double slash.
    CommunityModule::SetUp("https://db.example/");
    EXPECT_EQ(DatabaseManager::UrlManager("", { DatabaseManager::players }), "https://db.example//players.json");
    EXPECT_EQ(DatabaseManager::UrlManager("   ", { DatabaseManager::players }), "https://db.example//players.json");
    // The query goes in unescaped after the question mark, quotes included, so a caller passes it
    // in the form the server should get.
    EXPECT_EQ(DatabaseManager::UrlManager("orderBy=\"time\"&limitToLast=10", { DatabaseManager::players }),
        "https://db.example//players.json?orderBy=\"time\"&limitToLast=10");
    EXPECT_EQ(DatabaseManager::UrlManager("", { DatabaseManager::players, "/alice" }), "https://db.example//players/alice.json");
}

TEST(DatabaseManagerTest, AKeyIsOnePercentEncodedPathSegment)
{
    CommunityModule::SetUp("http://127.0.0.1:8787");
    // A raw slash would split the key into two segments, a question mark would start a query and a
    // hash a fragment. Cyrillic letters are escaped byte by byte in UTF-8, so each gives two
    // escapes, and % itself becomes %25 so that decoding gives back the typed key.
    const std::pair<const char*, const char*> cases[] = {
        { "alice", "http://127.0.0.1:8787/players/alice.json" },
        { "a/b", "http://127.0.0.1:8787/players/a%2Fb.json" },
        { "who?x=1", "http://127.0.0.1:8787/players/who%3Fx%3D1.json" },
        { "hash#tag", "http://127.0.0.1:8787/players/hash%23tag.json" },
        { "два слова", "http://127.0.0.1:8787/players/%D0%B4%D0%B2%D0%B0%20%D1%81%D0%BB%D0%BE%D0%B2%D0%B0.json" },
        { "a+b%c", "http://127.0.0.1:8787/players/a%2Bb%25c.json" },
    };
    for (auto [key, url] : cases)
        EXPECT_EQ(DatabaseManager::PlayerUrl(key), url) << key;
}

TEST(UserDataTest, ANewPlayerHasAFreshGuidAndNothingElse)
{
    UserData record("anna");
    EXPECT_EQ(record.name, "anna");
    EXPECT_EQ(record.guid.size(), 36u);
    EXPECT_TRUE(Engine::Guid::IsGuid(record.guid));
    EXPECT_NE(UserData("anna").guid, record.guid);
    EXPECT_EQ(record.ToJson().dump(), R"({"name":"anna","guid":")" + record.guid + R"(","likes":0,"time":0.0})");
}

TEST(UserDataTest, JsonKeepsMemberOrderAndTypes)
{
    UserData record;
    record.name = "борис";
    record.guid = "00000000-0000-4000-8000-000000000000";
    record.likes = 7;
    record.time = 90.5f;
    auto json = record.ToJson();
    std::vector<std::string> names;
    for (auto& [name, value] : json.items())
        names.push_back(name);
    // A plain nlohmann::json would sort these as guid, likes, name, time; the order survives
    // because the record uses an ordered object.
    EXPECT_EQ(names, (std::vector<std::string> { "name", "guid", "likes", "time" }));
    EXPECT_TRUE(json["likes"].is_number_integer());
    EXPECT_TRUE(json["time"].is_number_float());
    EXPECT_EQ(record.ToString(), json.dump(4));

    auto back = UserData::FromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, record.name);
    EXPECT_EQ(back->likes, 7);
    EXPECT_EQ(back->time, 90.5f);
}

TEST(UserDataTest, ReadingTakesMembersByNameAndRefusesWhatIsNotARecord)
{
    // A missing member keeps its default, an unknown one is ignored, and the integer 12 is
    // accepted for the float time.
    auto partial = UserData::FromJson(nlohmann::ordered_json::parse(R"({"time": 12, "name": "zoe", "extra": true})"));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->name, "zoe");
    EXPECT_EQ(partial->likes, 0);
    EXPECT_EQ(partial->time, 12.0f);
    // A float without a fraction passes for likes, while 1.5 in the list below is refused.
    EXPECT_TRUE(UserData::FromJson(nlohmann::ordered_json::parse(R"({"likes": 3.0})")));

    // These are all valid JSON, so the refusal comes from FromJson: the first three are not
    // objects, the others hold a member of the wrong type.
    for (const char* text : { "null", "[]", "\"zoe\"", R"({"name": 5})", R"({"likes": "many"})", R"({"likes": 1.5})", R"({"time": "long"})" })
        EXPECT_FALSE(UserData::FromJson(nlohmann::ordered_json::parse(text))) << text;
}
