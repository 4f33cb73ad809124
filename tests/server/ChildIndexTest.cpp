/*
 * Checks that a query answered through a child index gives the same keys in the same order as a
 * scan of all children. SetUp stores one table of mixed values and indexes it by two child paths.
 * Answers then runs a query string both ways within one read, and the tests compare the two lists,
 * first on the table as stored and then after further writes. The last test uses a location of its
 * own whose names contain quotes.
 */
#include "server/RequestOptions.h"
#include "server/TreeStore.h"
#include "server/TreeValue.h"
#include "tests/server/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace Server {

using nlohmann::json;

namespace {

// Value is taken without a check, so the text must be a well-formed path.
DatabasePath Path(const std::string& text) { return DatabasePath::FromRelative(text).Value(); }

// Children whose ordering values are of every kind, with ties, integer keys (which order
// first) and children that lack the child or hold an object there.
const char* TABLE = R"({
    "a": {"time": 5, "name": "a"}, "b": {"time": 5.0}, "c": {"time": 3.5}, "d": {"time": "text"}, "e": {"time": true},
    "f": {"time": false}, "g": {"name": "no time"}, "h": {"time": {"x": 1, "y": 2}}, "10": {"time": 5}, "2": {"time": 7},
    "é": {"time": 100}, "i": {"time": -1}, "j": {"time": 1e300}, "k": {"time": "Text"}, "l": {"time": 9007199254740993},
    "m": {"stats": {"best": 3}, "time": 7}, "n": 12, "time": 4})";

}

class ChildIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::move(TreeStore::Open(directory.File("players.db"), Durability::Normal, 1).Value());
        json table = TreeValue::Normalize(json::parse(TABLE)).Value();
        ASSERT_TRUE(store->Write(Path("players"), [&](TreeConnection& connection) -> Engine::Result<void> {
            return connection.Replace(Path("players"), table);
        }));
        // The rows are already there, so creating an index has to take in existing children.
        // Writes made after it are the subject of FollowsEveryWrite.
        ASSERT_TRUE(store->CreateIndex(Path("players"), Path("time")));
        ASSERT_TRUE(store->CreateIndex(Path("players"), Path("stats/best")));
    }

    // The keys of the answer, in query order, through the index (none when it cannot tell)
    // and through the children of the whole location.
    std::pair<std::optional<std::vector<std::string>>, std::vector<std::string>> Answers(const std::string& rawQuery)
    {
        auto options = RequestOptions::Parse(rawQuery);
        if (!options || !options->query) {
            // The caller then gets no index answer and an empty scan, with the failure already
            // recorded.
            ADD_FAILURE() << rawQuery << ": " << (options ? "no query" : options.GetError().message);
            return {};
        }
        Query query = *options->query;
        std::optional<std::vector<std::string>> indexed;
        std::vector<std::string> scanned;
        // Both answers come from the same read, so no write of a test can fall between them.
        auto read = store->Read([&](TreeConnection& connection) -> Engine::Result<void> {
            auto candidates = KELVARA_TRY(connection.IndexCandidates(Path("players"), query));
            if (candidates) {
                // Makes the list present even when it stays empty: an index that finds no child is
                // not the same as one that cannot tell.
                indexed.emplace();
                // Candidates go through the same filter as the scanned children, so a difference
                // in the result points at the candidates and not at the ordering or the limit.
                for (const auto& child : QueryFilter::Apply(*candidates, query))
                    indexed->push_back(child.key);
            }
            json whole = KELVARA_TRY(connection.Read(Path("players")));
            std::vector<QueryChild> children;
            for (const auto& [key, value] : whole.items()) {
                // Follows the query's child path one key at a time; a missing key or a value that
                // is no object turns into null. For stats/best, "m" yields 3 and "n", which is 12,
                // yields null.
                json ordering = value;
                for (const auto& part : query.child.Keys())
                    ordering = ordering.is_object() && ordering.contains(part) ? ordering[part] : json();
                // An object has no ordering value of its own, so null goes in with a flag that
                // sets it apart from a missing child. Under time that is "h".
                children.push_back({ key, ordering.is_object() ? json() : ordering, ordering.is_object() });
            }
            for (const auto& child : QueryFilter::Apply(children, query))
                scanned.push_back(child.key);
            return {};
        });
        EXPECT_TRUE(read) << read.GetError().message;
        return { indexed, scanned };
    }

    // Declared before the store, so it is destroyed after it: the database is let go before its
    // folder is removed.
    TestSupport::TemporaryDirectory directory;
    std::unique_ptr<TreeStore> store;
};

TEST_F(ChildIndexTest, AnswersAsTheScanOfEveryChildDoes)
{
    struct Case {
        std::string query;
        // Whether the index answers it; otherwise every row is scanned.
        bool served;
    };
    // Fifteen of the eighteen children have a time; "g", "n" and the child called "time" do not.
    // Those sort first, as null, so limitToFirst without a start needs them and the index cannot
    // serve it. With endAt=true only "f" and "e" have a time in range, so a limit of 3 reaches
    // past them. Just "m" has stats/best, hence 1 is served and 2 is not. 9007199254740993 has no
    // exact double, which tests the comparison with its neighbour ending in 2.
    const Case cases[] = {
        { "orderBy=%22time%22&limitToLast=1", true },
        { "orderBy=%22time%22&limitToLast=2", true },
        { "orderBy=%22time%22&limitToLast=3", true },
        { "orderBy=%22time%22&limitToLast=6", true },
        { "orderBy=%22time%22&limitToLast=9", true },
        // More than the children that have the child: those without it are in the answer.
        { "orderBy=%22time%22&limitToLast=17", false },
        { "orderBy=%22time%22&endAt=5&limitToLast=2", true },
        { "orderBy=%22time%22&endAt=5&limitToLast=3", true },
        { "orderBy=%22time%22&endAt=true&limitToLast=3", false },
        { "orderBy=%22time%22&startAt=5", true },
        { "orderBy=%22time%22&startAt=5&limitToFirst=2", true },
        { "orderBy=%22time%22&startAt=5&limitToFirst=3", true },
        { "orderBy=%22time%22&startAt=5&limitToLast=2", true },
        { "orderBy=%22time%22&startAt=3.5&endAt=7", true },
        { "orderBy=%22time%22&startAt=%22a%22", true },
        { "orderBy=%22time%22&startAt=%22T%22&endAt=%22Tz%22", true },
        { "orderBy=%22time%22&startAt=false&limitToFirst=2", true },
        { "orderBy=%22time%22&startAt=true&endAt=-1", true },
        { "orderBy=%22time%22&equalTo=5", true },
        { "orderBy=%22time%22&equalTo=%22text%22", true },
        { "orderBy=%22time%22&startAt=1e300", true },
        { "orderBy=%22time%22&startAt=9007199254740992", true },
        { "orderBy=%22time%22&limitToFirst=2", false },
        { "orderBy=%22time%22&startAt=null&limitToFirst=2", false },
        { "orderBy=%22stats/best%22&limitToLast=1", true },
        { "orderBy=%22stats/best%22&startAt=0", true },
        { "orderBy=%22stats/best%22&limitToLast=2", false },
    };
    for (const auto& one : cases) {
        auto [indexed, scanned] = Answers(one.query);
        // Checked for itself, because a query that quietly fell back to the scan would still give
        // the right keys.
        EXPECT_EQ(indexed.has_value(), one.served) << one.query;
        if (indexed) {
            EXPECT_EQ(*indexed, scanned) << one.query;
        }
    }
}

TEST_F(ChildIndexTest, FollowsEveryWrite)
{
    ASSERT_TRUE(store->Write(Path("players"), [](TreeConnection& connection) -> Engine::Result<void> {
        // Null removes the child, so its index entry has to go with it.
        KELVARA_TRY_VOID(connection.Replace(Path("players/é"), json()));
        KELVARA_TRY_VOID(connection.Replace(Path("players/z"), json::parse(R"({"time": 1e301})")));
        // Writes below the child: the indexed value of "h" changes from an object to a number
        // although "h" itself is not replaced.
        return connection.Replace(Path("players/h/time"), json(2e300));
    }));
    auto [indexed, scanned] = Answers("orderBy=%22time%22&limitToLast=4");
    ASSERT_TRUE(indexed.has_value());
    EXPECT_EQ(*indexed, scanned);
    // Numbers sort before strings, so 2e300 and 1e301 come ahead of "Text" and "text", capitals
    // first. An entry left over from the object in "h" would put it last.
    EXPECT_EQ(*indexed, (std::vector<std::string> { "h", "z", "k", "d" }));
}

TEST_F(ChildIndexTest, KeysWithQuotesStayInsideTheirLiterals)
{
    // A single quote would end an SQL string literal early. Here it stands both in the location
    // and in the indexed key, so each has to be escaped.
    ASSERT_TRUE(store->Write(Path("it's"), [](TreeConnection& connection) -> Engine::Result<void> {
        KELVARA_TRY_VOID(connection.Replace(Path("it's/a"), json::parse(R"({"o'k": 1})")));
        return connection.Replace(Path("it's/b"), json::parse(R"({"o'k": 2})"));
    }));
    ASSERT_TRUE(store->CreateIndex(Path("it's"), Path("o'k")));
    Query query = *RequestOptions::Parse("orderBy=%22o'k%22&limitToLast=1").Value().query;
    std::optional<std::vector<QueryChild>> candidates;
    ASSERT_TRUE(store->Read([&](TreeConnection& connection) -> Engine::Result<void> {
        candidates = KELVARA_TRY(connection.IndexCandidates(Path("it's"), query));
        return {};
    }));
    ASSERT_TRUE(candidates.has_value());
    // The limit reaches the index itself: one candidate comes back, not both, and it is the one
    // with the larger value, 2.
    ASSERT_EQ(candidates->size(), 1u);
    EXPECT_EQ(candidates->front().key, "b");
}

}
