/*
 * Pins how access rules decide reads, writes and queries, mostly through tables of cases. A case's
 * rules text goes through Rules, its paths through Path, and the stored data into a MemoryTree
 * that the rules consult while they evaluate. Writes are decided by CanWrite, reads by CanRead
 * and, where the data is not needed, by ReadWithoutData. The remaining tests cover the index
 * requirement for ordered queries and the exact messages for rules that do not parse.
 */
#include "server/rules/AccessRules.h"

#include <gtest/gtest.h>

namespace Server::Rules {

using nlohmann::json;

namespace {

// Stands in for the stored tree: it owns one JSON value and answers the rules' lookups from it, so
// no database is needed.
class MemoryTree : public RuleData {
public:
    explicit MemoryTree(json root)
        : root(std::move(root)) { }

    // Follows the path key by key from the root; the empty path gives the whole tree. A missing
    // key, or a step below a primitive, yields null and not an error, so rules see absent data as
    // null.
    Engine::Result<json> ValueAt(const DatabasePath& path) const override
    {
        const json* at = &root;
        for (const auto& key : path.Keys()) {
            // Has to come before the lookup below: indexing a const json with a key it lacks is
            // undefined, and a primitive has no keys.
            if (!at->is_object() || !at->contains(key))
                return json();
            at = &(*at)[key];
        }
        return *at;
    }

private:
    json root;
};

// Empty text means the root. Other text must be a valid relative path, since Value is taken
// without a check.
DatabasePath Path(std::string_view text)
{
    return text.empty() ? DatabasePath() : DatabasePath::FromRelative(text).Value();
}

// Parses the rules of a case and reports a failure together with their text. It then returns null,
// so a test has to assert the result before using it.
std::shared_ptr<const AccessRules> Rules(const std::string& text)
{
    auto parsed = AccessRules::Parse(text, "test.rules.json");
    EXPECT_TRUE(parsed.HasValue()) << text << ": " << (parsed ? "" : parsed.GetError().message);
    return parsed ? *parsed : nullptr;
}

// One write decision. Rules, stored tree and written values are all JSON text, parsed when the
// case runs.
struct WriteCase {
    const char* what;
    const char* rules;
    // The whole tree before the write, from the root; "null" is an empty one.
    const char* stored;
    // Each update's path and value; several make one multi-path update.
    std::vector<std::pair<const char*, const char*>> updates;
    // The verdict on the updates taken together, as there is one CanWrite call for them all.
    bool allowed;
};

// Each row isolates one point, often as a pair that differs in one detail. In the row validated as
// a whole, x and y are both 1 and must stay equal. Setting both to 2 passes only if both updates
// are applied before the rule runs, since after x alone it would compare 2 with 1. Likewise,
// writing 3 to a/x is checked at "a" against the merged value with x 3 and y 2, so hasChildren
// holds. Removing a/y leaves only x, and it fails.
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
    // All updates are collected before the rules are asked, because a multi-path update is judged
    // as one write.
    for (const auto& [path, value] : one.updates)
        updates.push_back({ Path(path), json::parse(value) });
    // An anonymous request is enough here, as none of these rules looks at auth.
    EXPECT_EQ(rules->CanWrite(updates, stored, RuleRequest::Anonymous()), one.allowed) << one.what;
}

// The tests are named by position, Case0 onwards, so a row inserted in the middle renames those
// after it. The failure message carries the row's description.
INSTANTIATE_TEST_SUITE_P(Writes, AccessRulesWriteTest, ::testing::ValuesIn(WRITES),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return "Case" + std::to_string(info.index); });

// Builds a query with only its order set, plus the child path when one is given. Limited and
// Ranged take a query by value and return the changed copy, so the calls nest inside a table row.
Query Ordered(QueryOrder order, const char* child = "")
{
    Query query;
    query.order = order;
    if (*child)
        query.child = Path(child);
    return query;
}

// An empty optional leaves that limit unset. Passing nullopt first and 5 second therefore asks for
// the last five only.
Query Limited(Query query, std::optional<uint32_t> first, std::optional<uint32_t> last = std::nullopt)
{
    query.limitToFirst = first;
    query.limitToLast = last;
    return query;
}

// Null means that a bound is not given, so a bound of null itself cannot be expressed with this
// helper.
Query Ranged(Query query, json startAt, json endAt, json equalTo = nullptr)
{
    if (!startAt.is_null())
        query.startAt = startAt;
    if (!endAt.is_null())
        query.endAt = endAt;
    if (!equalTo.is_null())
        query.equalTo = equalTo;
    return query;
}

// A request with credentials or a query, decided by rules that look at auth or query.
struct AskingCase {
    const char* what;
    const char* rules;
    const char* path;
    // The written value; null for a read.
    const char* written;
    // The auth variable, as a sign-in token gives it.
    const char* auth;
    // Absent for a write or a plain read; the request's query is then left as Anonymous made it.
    std::optional<Query> query;
    bool allowed;
};

// Writing needs the matching user, while reading needs only some signed-in user. Hence alice may
// read users/bob but not write it.
const char* OWN_RECORDS = R"j({"rules": {"users": {"$uid": {".write": "auth != null && auth.uid == $uid", ".read": "auth != null"}}}})j";
// Asks for the same claim in both places where it can be read, so a grant shows that auth.team and
// auth.token.team both work.
const char* TEAMS = R"j({"rules": {"teams": {"$team": {".write": "auth.team == $team && auth.token.team == $team && auth.provider == 'custom'"}}}})j";
// The claims appear twice, at the top level and under "token", to match the two ways rules name
// them.
const char* ALICE = R"j({"uid": "alice", "team": "blue", "provider": "custom", "token": {"uid": "alice", "team": "blue"}})j";
// The limit is inclusive: 10 is allowed and 11 refused. A query without limitToFirst is refused
// too, so an unset limit must not pass as a small number.
const char* SHORT_TOP_LISTS = R"j({"rules": {"scores": {".indexOn": "time", ".read": "query.orderByChild == 'time' && query.limitToFirst <= 10"}}})j";
// Holds only if every query member is false or null, so that any ordering, range or limit makes it
// fail.
const char* PLAIN_READS = R"j({"rules": {"a": {".read": "!query.orderByKey && !query.orderByValue && !query.orderByPriority && query.orderByChild == null && query.startAt == null && query.endAt == null && query.equalTo == null && query.limitToFirst == null && query.limitToLast == null"}}})j";

// The two rows that write to "users" depend on the stored tree, where bob is 1. Alice has no right
// to users/bob, yet sending bob as 1 changes nothing there and is allowed. Sending bob as 2 is a
// change that needs bob's own rule, and is refused. In the rows that write below "teams", alice's
// claim "blue" matches teams/blue but not teams/red, and a token without the claim matches
// neither.
const AskingCase ASKING[] = {
    { "a user writes its own record", OWN_RECORDS, "users/alice", "1", ALICE, std::nullopt, true },
    { "a user does not write another's record", OWN_RECORDS, "users/bob", "1", ALICE, std::nullopt, false },
    { "a request without credentials does not write", OWN_RECORDS, "users/alice", "1", "null", std::nullopt, false },
    { "a user writes its own record from above, leaving the others", OWN_RECORDS, "users", R"j({"alice": 1, "bob": 1})j", ALICE, std::nullopt, true },
    { "a user does not change another's record from above", OWN_RECORDS, "users", R"j({"alice": 1, "bob": 2})j", ALICE, std::nullopt, false },
    { "a user reads", OWN_RECORDS, "users/bob", nullptr, ALICE, std::nullopt, true },
    { "a request without credentials does not read", OWN_RECORDS, "users/bob", nullptr, "null", std::nullopt, false },
    { "claims read as auth.NAME and auth.token.NAME", TEAMS, "teams/blue", "1", ALICE, std::nullopt, true },
    { "a claim that does not match refuses", TEAMS, "teams/red", "1", ALICE, std::nullopt, false },
    { "a missing claim refuses", TEAMS, "teams/blue", "1", R"j({"uid": "bob", "provider": "custom", "token": {"uid": "bob"}})j", std::nullopt, false },
    { "a short top list by the allowed child is read", SHORT_TOP_LISTS, "scores", nullptr, "null", Limited(Ordered(QueryOrder::Child, "time"), 10), true },
    { "a longer top list is refused", SHORT_TOP_LISTS, "scores", nullptr, "null", Limited(Ordered(QueryOrder::Child, "time"), 11), false },
    { "a list by another child is refused", SHORT_TOP_LISTS, "scores", nullptr, "null", Limited(Ordered(QueryOrder::Child, "name"), 5), false },
    { "a list without limitToFirst is refused", SHORT_TOP_LISTS, "scores", nullptr, "null", Limited(Ordered(QueryOrder::Child, "time"), std::nullopt, 5), false },
    { "a plain read of a list is refused", SHORT_TOP_LISTS, "scores", nullptr, "null", std::nullopt, false },
    { "a plain read has every member false or null", PLAIN_READS, "a", nullptr, "null", std::nullopt, true },
    { "a query is no plain read", PLAIN_READS, "a", nullptr, "null", Ordered(QueryOrder::Key), false },
    { "orderByChild names a nested child by its path", R"j({"rules": {".read": "query.orderByChild == 'stats/best'"}})j", "x", nullptr, "null",
        Ordered(QueryOrder::Child, "stats/best"), true },
    { "orderByValue with equalTo", R"j({"rules": {".read": "query.orderByValue && !query.orderByKey && query.equalTo == 5"}})j", "x", nullptr, "null",
        Ranged(Ordered(QueryOrder::Value), nullptr, nullptr, 5), true },
    { "orderByKey with startAt, endAt and limitToLast", R"j({"rules": {".read": "query.orderByKey && query.startAt >= 'm' && query.endAt == 'z' && query.limitToLast == 3"}})j",
        "x", nullptr, "null", Limited(Ranged(Ordered(QueryOrder::Key), "n", "z"), std::nullopt, 3), true },
    { "auth and query together", R"j({"rules": {".read": "auth.uid == 'alice' && query.limitToFirst == 1"}})j", "x", nullptr, ALICE,
        Limited(Ordered(QueryOrder::Key), 1), true },
};

class AccessRulesAskingTest : public ::testing::TestWithParam<AskingCase> { };

TEST_P(AccessRulesAskingTest, DecidesByAuthAndQuery)
{
    const AskingCase& one = GetParam();
    auto rules = Rules(one.rules);
    ASSERT_TRUE(rules);
    // Holds bob alone, so a write of alice adds a record while one of bob may leave it as it was.
    MemoryTree stored(json::parse(R"j({"users": {"bob": 1}})j"));
    RuleRequest request = RuleRequest::Anonymous();
    // The text "null" gives a null auth variable, which is how a request without credentials looks
    // to the rules.
    request.auth = json::parse(one.auth);
    // As the server asks: a plain read leaves the query null.
    if (one.query)
        request.query = RuleRequest::QueryVariable(one.query);
    // The written text decides which question is asked: a row that has one is a write and ends
    // here, a row without one goes on to the read checks.
    if (one.written) {
        EXPECT_EQ(rules->CanWrite({ { Path(one.path), json::parse(one.written) } }, stored, request), one.allowed) << one.what;
        return;
    }
    EXPECT_EQ(rules->CanRead(Path(one.path), stored, request), one.allowed) << one.what;
    // These rules read no data, so they are decided before the read.
    auto decision = one.allowed ? AccessRules::Decision::Allowed : AccessRules::Decision::Denied;
    EXPECT_EQ(rules->ReadWithoutData(Path(one.path), request), decision) << one.what;
}

INSTANTIATE_TEST_SUITE_P(Asking, AccessRulesAskingTest, ::testing::ValuesIn(ASKING),
    [](const ::testing::TestParamInfo<AskingCase>& info) { return "Case" + std::to_string(info.index); });

TEST(AccessRulesTest, ReadsAreGrantedAtTheLocationOrAbove)
{
    // One location of each kind: "a" grants outright, "b" grants only at its child "c", and "d"
    // depends on the stored data.
    auto rules = Rules(R"j({"rules": {"a": {".read": true}, "b": {"c": {".read": true}}, "d": {".read": "data.child('public').val() === true"}}})j");
    ASSERT_TRUE(rules);
    MemoryTree stored(json::parse(R"j({"d": {"public": true}})j"));
    // Pairs the answer available without data with the final one. Allowed and Denied must agree
    // with CanRead; NeedsData leaves the outcome to the stored tree.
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
    // For "d/public" the granting rule sits at "d", and its data is the value at "d", not at the
    // path being read. Hence child('public') finds true; taken from d/public itself it would find
    // nothing.
    for (const auto& one : cases) {
        EXPECT_EQ(rules->ReadWithoutData(Path(one.path), RuleRequest::Anonymous()), one.withoutData) << one.path;
        EXPECT_EQ(rules->CanRead(Path(one.path), stored, RuleRequest::Anonymous()), one.allowed) << one.path;
    }
    // The same rules and path with the flag turned off are refused, which shows why
    // ReadWithoutData could not settle "d" by itself.
    MemoryTree hidden(json::parse(R"j({"d": {"public": false}})j"));
    EXPECT_FALSE(rules->CanRead(Path("d"), hidden, RuleRequest::Anonymous()));
}

TEST(AccessRulesTest, OrderedQueriesNeedAnIndexOnTheirChild)
{
    // Covers both forms of .indexOn, a list and a single name. An entry may be a nested path such
    // as "stats/best", or ".value" for ordering by the children's own values.
    auto rules = Rules(R"j({"rules": {"players": {".indexOn": ["time", "stats/best"]}, "scores": {".indexOn": ".value"}}})j");
    ASSERT_TRUE(rules);
    auto query = [](QueryOrder order, std::string_view child) {
        Query query;
        query.order = order;
        // Only child ordering names a child; the key and value orders pass an empty one and leave
        // the field alone.
        if (!child.empty())
            query.child = Path(child);
        return query;
    };
    // A false result means there is no objection to the query.
    EXPECT_FALSE(rules->QueryRefusal(Path("players"), query(QueryOrder::Child, "time")));
    EXPECT_FALSE(rules->QueryRefusal(Path("players"), query(QueryOrder::Child, "stats/best")));
    // Ordering by key passes although "players" declares no index for it: the requirement covers
    // child and value orders.
    EXPECT_FALSE(rules->QueryRefusal(Path("players"), query(QueryOrder::Key, "")));
    EXPECT_FALSE(rules->QueryRefusal(Path("scores"), query(QueryOrder::Value, "")));
    // The message is compared in full because it tells the reader what to add: the missing index,
    // and the location with a leading slash.
    EXPECT_EQ(rules->QueryRefusal(Path("players"), query(QueryOrder::Child, "likes")),
        R"j(Index not defined, add ".indexOn": "likes", for path "/players", to the rules)j");
    EXPECT_EQ(rules->QueryRefusal(Path("players"), query(QueryOrder::Value, "")),
        R"j(Index not defined, add ".indexOn": ".value", for path "/players", to the rules)j");
    // A location without any rules needs an index just as much, and the message names the path
    // that was asked for.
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
        { "{\"rules\": {\"a\": {\".write\": \"query.orderByKey\"}}}", "x.json:1:28: .write: column 1: unknown variable 'query'" },
        { "{\"rules\": {\"a\": {\".validate\": \"query == null\"}}}", "x.json:1:31: .validate: column 1: unknown variable 'query'" },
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
        // The second argument is only a label here; it opens each message, as the expected texts
        // show.
        auto parsed = AccessRules::Parse(one.text, "x.json");
        // Asserted and not merely expected, because the error is read next and exists only after a
        // failed parse.
        ASSERT_FALSE(parsed.HasValue()) << one.text;
        EXPECT_EQ(parsed.GetError().message, one.message) << one.text;
    }
    EXPECT_TRUE(AccessRules::Parse("// comments as the hosted editor allows\n{\"rules\": {/* none */}}", "x.json").HasValue());
}

// Checks that the rules text that AccessRules itself supplies gets through the parser, so a syntax
// slip in it shows up here. What those rules grant is not tested.
TEST(AccessRulesTest, TheShippedRulesParse)
{
    EXPECT_TRUE(AccessRules::Parse(AccessRules::PlayersText(), "players.rules.json").HasValue());
}

}

}
