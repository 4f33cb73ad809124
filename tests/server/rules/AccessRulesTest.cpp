#include "server/rules/AccessRules.h"

#include <gtest/gtest.h>

namespace Server::Rules {

using nlohmann::json;

namespace {

class MemoryTree : public RuleData {
public:
    explicit MemoryTree(json root)
        : root(std::move(root)) { }

    Engine::Result<json> ValueAt(const DatabasePath& path) const override
    {
        const json* at = &root;
        for (const auto& key : path.Keys()) {
            if (!at->is_object() || !at->contains(key))
                return json();
            at = &(*at)[key];
        }
        return *at;
    }

private:
    json root;
};

DatabasePath Path(std::string_view text)
{
    return text.empty() ? DatabasePath() : DatabasePath::FromRelative(text).Value();
}

std::shared_ptr<const AccessRules> Rules(const std::string& text)
{
    auto parsed = AccessRules::Parse(text, "test.rules.json");
    EXPECT_TRUE(parsed.HasValue()) << text << ": " << (parsed ? "" : parsed.GetError().message);
    return parsed ? *parsed : nullptr;
}

struct WriteCase {
    const char* what;
    const char* rules;
    const char* stored;
    // Each update's path and value; several make one multi-path update.
    std::vector<std::pair<const char*, const char*>> updates;
    bool allowed;
};

const WriteCase WRITES[] = {
    { "nothing is written without a rule that grants it", R"j({"rules": {}})j", "null", { { "a", "1" } }, false },
    { ".write at the location grants", R"j({"rules": {"a": {".write": true}}})j", "null", { { "a", "1" } }, true },
    { ".write above grants below", R"j({"rules": {"a": {".write": true}}})j", "null", { { "a/b/c", "1" } }, true },
    { "a .write granted above cannot be revoked below", R"j({"rules": {"a": {".write": true, "b": {".write": false}}}})j", "null", { { "a/b", "1" } },
        true },
    { "a .write below grants only its own part", R"j({"rules": {"a": {"b": {".write": true}}}})j", "null", { { "a", R"j({"b": 1})j" } }, true },
    { "a part that no rule grants refuses the write", R"j({"rules": {"a": {"b": {".write": true}}}})j", "null", { { "a", R"j({"b": 1, "c": 2})j" } },
        false },
    { "replacing a location removes what no rule lets go", R"j({"rules": {"a": {"b": {".write": true}}}})j", R"j({"a": {"c": 1}})j",
        { { "a", R"j({"b": 1})j" } }, false },
    { ".validate must hold", R"j({"rules": {".write": true, "a": {".validate": "newData.isNumber()"}}})j", "null", { { "a", "\"x\"" } }, false },
    { ".validate holds", R"j({"rules": {".write": true, "a": {".validate": "newData.isNumber()"}}})j", "null", { { "a", "5" } }, true },
    { ".validate does not cascade: a true one above leaves the ones below in force",
        R"j({"rules": {".write": true, "a": {".validate": true, "b": {".validate": false}}}})j", "null", { { "a", R"j({"b": 1})j" } }, false },
    { ".validate applies only where the written value reaches", R"j({"rules": {".write": true, "a": {".validate": true, "b": {".validate": false}}}})j",
        "null", { { "a", R"j({"c": 1})j" } }, true },
    { "a write of null skips .validate", R"j({"rules": {".write": true, "a": {".validate": false}}})j", R"j({"a": 1})j", { { "a", "null" } }, true },
    { "a child's write is validated by its ancestors", R"j({"rules": {".write": true, "a": {".validate": "newData.hasChildren(['x', 'y'])"}}})j",
        R"j({"a": {"x": 1, "y": 2}})j", { { "a/x", "3" } }, true },
    { "removing a child the ancestor's .validate needs is refused", R"j({"rules": {".write": true, "a": {".validate": "newData.hasChildren(['x', 'y'])"}}})j",
        R"j({"a": {"x": 1, "y": 2}})j", { { "a/y", "null" } }, false },
    { "$variables match any key and hold it", R"j({"rules": {"users": {"$uid": {".write": "$uid === 'alice'"}}}})j", "null", { { "users/alice", "1" } },
        true },
    { "$variables hold the key that matched", R"j({"rules": {"users": {"$uid": {".write": "$uid === 'alice'"}}}})j", "null", { { "users/bob", "1" } },
        false },
    { "a literal key takes its own rules, not the $variable's", R"j({"rules": {".write": true, "a": {"known": {".validate": true}, "$other": {".validate": false}}}})j",
        "null", { { "a/known", "1" } }, true },
    { "other keys take the $variable's rules", R"j({"rules": {".write": true, "a": {"known": {".validate": true}, "$other": {".validate": false}}}})j",
        "null", { { "a/unknown", "1" } }, false },
    { "a multi-path update is refused whole when one path is refused", R"j({"rules": {"a": {".write": true}, "b": {".write": false}}})j", "null",
        { { "a/x", "1" }, { "b/x", "1" } }, false },
    { "a multi-path update is allowed when every path is", R"j({"rules": {"a": {".write": true}, "b": {".write": true}}})j", "null",
        { { "a/x", "1" }, { "b/x", "1" } }, true },
    { "a multi-path update is validated as a whole", R"j({"rules": {".write": true, "a": {".validate": "newData.child('x').val() == newData.child('y').val()"}}})j",
        R"j({"a": {"x": 1, "y": 1}})j", { { "a/x", "2" }, { "a/y", "2" } }, true },
    { "data is the stored value, newData the written one", R"j({"rules": {"n": {".write": true, ".validate": "newData.val() > data.val()"}}})j",
        R"j({"n": 5})j", { { "n", "6" } }, true },
    { "a value that falls is refused", R"j({"rules": {"n": {".write": true, ".validate": "newData.val() > data.val()"}}})j", R"j({"n": 5})j",
        { { "n", "4" } }, false },
    { "root reads anywhere in the stored tree", R"j({"rules": {".write": "root.child('settings/open').val() === true"}})j",
        R"j({"settings": {"open": true}})j", { { "a", "1" } }, true },
    { "a rule that fails to evaluate refuses", R"j({"rules": {".write": "data.val() > 1"}})j", R"j({"a": "text"})j", { { "a", "1" } }, false },
    { "newData sees the other paths of the same update", R"j({"rules": {".write": "newData.child('b').val() === 2", "a": {}, "b": {}}})j",
        "null", { { "a", "1" }, { "b", "2" } }, true },
};

class AccessRulesWriteTest : public ::testing::TestWithParam<WriteCase> { };

TEST_P(AccessRulesWriteTest, DecidesAsDocumented)
{
    const WriteCase& one = GetParam();
    auto rules = Rules(one.rules);
    ASSERT_TRUE(rules);
    MemoryTree stored(json::parse(one.stored));
    std::vector<RuleUpdate> updates;
    for (const auto& [path, value] : one.updates)
        updates.push_back({ Path(path), json::parse(value) });
    EXPECT_EQ(rules->CanWrite(updates, stored, RuleRequest::Anonymous()), one.allowed) << one.what;
}

INSTANTIATE_TEST_SUITE_P(Writes, AccessRulesWriteTest, ::testing::ValuesIn(WRITES),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return "Case" + std::to_string(info.index); });

TEST(AccessRulesTest, ReadsAreGrantedAtTheLocationOrAbove)
{
    auto rules = Rules(R"j({"rules": {"a": {".read": true}, "b": {"c": {".read": true}}, "d": {".read": "data.child('public').val() === true"}}})j");
    ASSERT_TRUE(rules);
    MemoryTree stored(json::parse(R"j({"d": {"public": true}})j"));
    struct Case {
        const char* path;
        AccessRules::Decision withoutData;
        bool allowed;
    };
    const Case cases[] = {
        { "a", AccessRules::Decision::Allowed, true },
        { "a/x/y", AccessRules::Decision::Allowed, true },
        { "", AccessRules::Decision::Denied, false },
        { "x", AccessRules::Decision::Denied, false },
        // A rule below does not grant reading its parent.
        { "b", AccessRules::Decision::Denied, false },
        { "b/c", AccessRules::Decision::Allowed, true },
        { "d", AccessRules::Decision::NeedsData, true },
        { "d/public", AccessRules::Decision::NeedsData, true },
    };
    for (const auto& one : cases) {
        EXPECT_EQ(rules->ReadWithoutData(Path(one.path), RuleRequest::Anonymous()), one.withoutData) << one.path;
        EXPECT_EQ(rules->CanRead(Path(one.path), stored, RuleRequest::Anonymous()), one.allowed) << one.path;
    }
    MemoryTree hidden(json::parse(R"j({"d": {"public": false}})j"));
    EXPECT_FALSE(rules->CanRead(Path("d"), hidden, RuleRequest::Anonymous()));
}

TEST(AccessRulesTest, OrderedQueriesNeedAnIndexOnTheirChild)
{
    auto rules = Rules(R"j({"rules": {"players": {".indexOn": ["time", "stats/best"]}, "scores": {".indexOn": ".value"}}})j");
    ASSERT_TRUE(rules);
    auto query = [](QueryOrder order, std::string_view child) {
        Query query;
        query.order = order;
        if (!child.empty())
            query.child = Path(child);
        return query;
    };
    EXPECT_FALSE(rules->QueryRefusal(Path("players"), query(QueryOrder::Child, "time")));
    EXPECT_FALSE(rules->QueryRefusal(Path("players"), query(QueryOrder::Child, "stats/best")));
    EXPECT_FALSE(rules->QueryRefusal(Path("players"), query(QueryOrder::Key, "")));
    EXPECT_FALSE(rules->QueryRefusal(Path("scores"), query(QueryOrder::Value, "")));
    EXPECT_EQ(rules->QueryRefusal(Path("players"), query(QueryOrder::Child, "likes")),
        R"j(Index not defined, add ".indexOn": "likes", for path "/players", to the rules)j");
    EXPECT_EQ(rules->QueryRefusal(Path("players"), query(QueryOrder::Value, "")),
        R"j(Index not defined, add ".indexOn": ".value", for path "/players", to the rules)j");
    EXPECT_EQ(rules->QueryRefusal(Path("elsewhere"), query(QueryOrder::Child, "time")),
        R"j(Index not defined, add ".indexOn": "time", for path "/elsewhere", to the rules)j");
}

TEST(AccessRulesTest, ARulesFileThatDoesNotParseNamesItsLineAndColumn)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        { "", "x.json:1:1: the rules end early" },
        { "{\"rules\": {\n  \"a\": {\".read\": tru}\n}}", "x.json:2:18: unexpected 't'" },
        { "{\"rules\": {\n  \"a\": {\".read\": \"data.exists(\"}\n}}", "x.json:2:18: .read: column 13: the expression ends early" },
        { "{\"rules\": {\"a\": {\".write\": \"$b == 1\"}}}", "x.json:1:28: .write: column 1: unknown variable '$b'" },
        { "{\"rules\": {\"a\": {\".read\": \"newData.exists()\"}}}", "x.json:1:27: .read: column 1: unknown variable 'newData'" },
        { "{\"rules\": {\"a\": {\".reed\": true}}}", "x.json:1:27: unknown rule \".reed\"" },
        { "{\"rules\": {\"$a\": {}, \"$b\": {}}}", "x.json:1:28: two $variables at one level: $a and $b" },
        { "{\"rules\": {\"$a\": {\"$a\": {}}}}", "x.json:1:25: the variable $a is already used above" },
        { "{\"rules\": {\"a\": 1}}", "x.json:1:17: rules below a location are an object" },
        { "{\"rules\": {\"a\": {\".indexOn\": 5}}}", "x.json:1:30: .indexOn is a child's name or a list of them" },
        { "{\"rules\": {}, \"extra\": 1}", "x.json:1:24: unknown member \"extra\"; the rules go in \"rules\"" },
        { "{\"rules\": {\"a\": {}, \"a\": {}}}", "x.json:1:21: the key \"a\" appears twice" },
        { "/* open", "x.json:1:1: the comment is not closed" },
        { "{}", "x.json:1:1: a rules file is an object with the member \"rules\"" },
    };
    for (const auto& one : cases) {
        auto parsed = AccessRules::Parse(one.text, "x.json");
        ASSERT_FALSE(parsed.HasValue()) << one.text;
        EXPECT_EQ(parsed.GetError().message, one.message) << one.text;
    }
    EXPECT_TRUE(AccessRules::Parse("// comments as the hosted editor allows\n{\"rules\": {/* none */}}", "x.json").HasValue());
}

TEST(AccessRulesTest, TheShippedRulesParse)
{
    EXPECT_TRUE(AccessRules::Parse(AccessRules::PlayersText(), "players.rules.json").HasValue());
}

}

}
