/*
 * Checks the PostgreSQL index of ordered child queries against two references: the SQLite index
 * and a plain scan of the children. The fixture fills a store of each kind with the same table and
 * makes the same indexes on both, after which Ask runs a query both ways and ExpectAgreement
 * compares the key lists over all of QUERIES. The tests then disturb that state with writes, rival
 * servers, an open transaction, indexes marked invalid and keys full of quotes, and ask again. The
 * last test reads query plans instead of answers, since a slow plan would still give the right
 * keys.
 */
#include "server/PostgresChildIndex.h"
#include "server/PostgresTreeConnection.h"
#include "server/RequestOptions.h"
#include "server/TableStore.h"
#include "server/TreeValue.h"
#include "tests/server/TestStores.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <future>
#include <thread>

namespace Server {

using nlohmann::json;

namespace {

// The result is unwrapped without a check, so the text has to be a valid relative path.
DatabasePath Path(const std::string& text) { return DatabasePath::FromRelative(text).Value(); }

// Turns a raw query string into a Query. A string that does not parse, or holds no query, fails
// the test but still yields an empty Query, so the caller goes on to its next case.
Query ParseQuery(const std::string& rawQuery)
{
    auto options = RequestOptions::Parse(rawQuery);
    // The message tells the two failures apart: options that parsed but carry no query, and
    // options that did not parse, whose error is printed. It is only built when the check fails.
    EXPECT_TRUE(options && options->query) << rawQuery << ": " << (options ? "no query" : options.GetError().message);
    return options && options->query ? *options->query : Query();
}

// Children whose ordering values are of every kind, with ties (5 and 5.0, integers that one
// double holds, equal strings), integer keys (which order first), keys beyond ASCII, strings
// that differ past their first bytes, and children that lack the child or hold an object there.
const char* TABLE = R"({
    "a": {"time": 5, "name": "a"}, "b": {"time": 5.0}, "c": {"time": 3.5}, "d": {"time": "text"}, "e": {"time": true},
    "f": {"time": false}, "g": {"name": "no time"}, "h": {"time": {"x": 1, "y": 2}}, "10": {"time": 5}, "2": {"time": 7},
    "é": {"time": 100}, "i": {"time": -1}, "j": {"time": 1e300}, "k": {"time": "Text"}, "l": {"time": 9007199254740993},
    "l2": {"time": 9007199254740992}, "l3": {"time": 9007199254740992.0}, "u": {"time": 18446744073709551615},
    "m": {"stats": {"best": 3}, "time": 7}, "n": 12, "o": {"time": "text"}, "p": {"time": "tëxt"}, "q": {"time": "te"},
    "r": {"time": -1e-300}, "s": {"time": true}, "t": {"time": 0}, "v": {"time": -0.5}, "w": {"time": {"deep": {"er": 1}}},
    "x": {"time": ""}, "y": {"time": false}, "z": {"sub": {"time": 1}}, "time": 4})";

// Queries of every form: limits at and across ties and kinds, bounds of every kind, ranges
// that cross kinds, and forms the index does not serve.
const char* QUERIES[] = {
    "orderBy=%22time%22&limitToLast=1",
    "orderBy=%22time%22&limitToLast=2",
    "orderBy=%22time%22&limitToLast=3",
    "orderBy=%22time%22&limitToLast=6",
    "orderBy=%22time%22&limitToLast=9",
    "orderBy=%22time%22&limitToLast=14",
    "orderBy=%22time%22&limitToLast=40",
    "orderBy=%22time%22&endAt=5&limitToLast=2",
    "orderBy=%22time%22&endAt=5&limitToLast=3",
    "orderBy=%22time%22&endAt=true&limitToLast=3",
    "orderBy=%22time%22&endAt=%22te%22&limitToLast=2",
    "orderBy=%22time%22&startAt=5",
    "orderBy=%22time%22&startAt=5&limitToFirst=2",
    "orderBy=%22time%22&startAt=5&limitToFirst=3",
    "orderBy=%22time%22&startAt=5&limitToLast=2",
    "orderBy=%22time%22&startAt=3.5&endAt=7",
    "orderBy=%22time%22&startAt=%22a%22",
    "orderBy=%22time%22&startAt=%22%22&limitToFirst=2",
    "orderBy=%22time%22&startAt=%22T%22&endAt=%22Tz%22",
    "orderBy=%22time%22&startAt=%22te%22&endAt=%22text%22",
    "orderBy=%22time%22&startAt=false&limitToFirst=2",
    "orderBy=%22time%22&startAt=false&limitToFirst=3",
    "orderBy=%22time%22&startAt=true&limitToFirst=2",
    "orderBy=%22time%22&startAt=true&endAt=-1",
    "orderBy=%22time%22&startAt=-1&endAt=0",
    "orderBy=%22time%22&equalTo=5",
    "orderBy=%22time%22&equalTo=false",
    "orderBy=%22time%22&equalTo=%22text%22",
    "orderBy=%22time%22&equalTo=9007199254740992",
    "orderBy=%22time%22&equalTo=9007199254740993&limitToFirst=1",
    "orderBy=%22time%22&startAt=1e300",
    "orderBy=%22time%22&startAt=9007199254740992",
    "orderBy=%22time%22&startAt=9007199254740992&limitToFirst=1",
    "orderBy=%22time%22&startAt=18446744073709551615",
    "orderBy=%22time%22&limitToFirst=2",
    "orderBy=%22time%22&startAt=null&limitToFirst=2",
    "orderBy=%22stats/best%22&limitToLast=1",
    "orderBy=%22stats/best%22&startAt=0",
    "orderBy=%22stats/best%22&limitToLast=2",
};

// The keys of an answer in query order: through the store's index (none when it cannot tell)
// and through the children of the whole location.
struct Answer {
    // No value means that the index does not serve this form of query; an empty list means that it
    // does and nothing matched.
    std::optional<std::vector<std::string>> indexed;
    std::vector<std::string> scanned;
};

// Answers one query twice within a single read: from the candidates that the index offers, and
// from every child of the location. Both lists go through QueryFilter::Apply, so a difference
// between them comes from the children handed to the filter and not from the filtering.
Answer Ask(TableStore& store, const DatabasePath& location, const std::string& rawQuery)
{
    Query query = ParseQuery(rawQuery);
    Answer answer;
    auto read = store.Read([&](TreeConnection& connection) -> Engine::Result<void> {
        auto candidates = KELVARA_TRY(connection.IndexCandidates(location, query));
        if (candidates) {
            // Set before the loop, so that a served query without matches gives an empty list and
            // not the "not served" state.
            answer.indexed.emplace();
            for (const auto& child : QueryFilter::Apply(*candidates, query))
                answer.indexed->push_back(child.key);
        }
        // The reference path starts from the whole location and never consults the index.
        json whole = KELVARA_TRY(connection.Read(location));
        std::vector<QueryChild> children;
        for (const auto& [key, value] : whole.items()) {
            // Walks down from the child's value to the one it is ordered by. For stats/best, "m"
            // goes from its object to {"best": 3} and then to 3. "n" is the number 12, which has
            // no members, so the first step gives null, and null stays null over the remaining
            // steps.
            json ordering = value;
            for (const auto& part : query.child.Keys())
                ordering = ordering.is_object() && ordering.contains(part) ? ordering[part] : json();
            // An object has no value to order by, so it is passed as null with the flag set.
            // Ordered by time, "h" becomes null and true, while "g", which has no time, becomes
            // null and false; without the flag the two would look alike.
            children.push_back({ key, ordering.is_object() ? json() : ordering, ordering.is_object() });
        }
        for (const auto& child : QueryFilter::Apply(children, query))
            answer.scanned.push_back(child.key);
        return {};
    });
    EXPECT_TRUE(read) << rawQuery << ": " << read.GetError().message;
    return answer;
}

// Puts the keys on one line, so that a failed comparison prints both orders in full: q, o and p
// give "q o p", and an empty list gives empty text.
std::string Join(const std::vector<std::string>& keys)
{
    std::string text;
    for (const auto& key : keys)
        text += (text.empty() ? "" : " ") + key;
    return text;
}

}

// The PostgreSQL index beside the SQLite one, on one table: both must answer every query as
// the scan of every child does, and serve the same forms of query.
class PostgresChildIndexTest : public ::testing::Test {
protected:
    // Gives both stores the same normalized table and the same two indexes. Without a PostgreSQL
    // database the test is skipped before any store is opened.
    void SetUp() override
    {
        std::string skipReason;
        std::string uri = TestSupport::TestDatabase(TestSupport::StoreKind::Postgres, directory, skipReason);
        if (uri.empty())
            GTEST_SKIP() << skipReason;
        // The local variable hides the member of the same name, hence the explicit this. Tests
        // that open further stores or connections need the member.
        this->uri = uri;
        auto opened = TableStore::Open(uri, Durability::Normal, 1);
        ASSERT_TRUE(opened) << opened.GetError().message;
        postgres = std::move(opened.Value());
        sqlite = std::move(TableStore::Open(directory.File("players.db"), Durability::Normal, 1).Value());
        // Both stores get this one normalized value, so a difference in their answers cannot come
        // from their input.
        json table = TreeValue::Normalize(json::parse(TABLE)).Value();
        for (TableStore* store : { sqlite.get(), postgres.get() }) {
            ASSERT_TRUE(store->Write(Path("players"), [&](TreeConnection& connection) -> Engine::Result<void> {
                return connection.Replace(Path("players"), table);
            }));
            // The indexes are made after the table is written, so they have to take in children
            // that already exist; later writes test that they are kept up to date.
            ASSERT_TRUE(store->CreateIndex(Path("players"), Path("time")));
            ASSERT_TRUE(store->CreateIndex(Path("players"), Path("stats/best")));
        }
    }

    // Runs every query on both stores, with the SQLite store's scan as the reference for the
    // PostgreSQL scan and index alike. The text in `when` opens each failure message and tells at
    // which stage of a test the stores parted.
    void ExpectAgreement(const std::string& when)
    {
        for (const char* query : QUERIES) {
            Answer expected = Ask(*sqlite, Path("players"), query);
            Answer answer = Ask(*postgres, Path("players"), query);
            // Compares only whether each index serves the query. A form that neither serves is
            // agreement too, and then the scans alone are compared.
            EXPECT_EQ(answer.indexed.has_value(), expected.indexed.has_value()) << when << query;
            EXPECT_EQ(Join(answer.scanned), Join(expected.scanned)) << when << query;
            // A query that is not served has no list to compare, and the optional may not be read
            // then.
            if (answer.indexed) {
                EXPECT_EQ(Join(*answer.indexed), Join(expected.scanned)) << when << query;
            }
        }
    }

    // The plan PostgreSQL makes for the statement that reads the values of `rawQuery`.
    std::string Plan(const std::string& rawQuery)
    {
        std::string plan;
        auto read = postgres->Read([&](TreeConnection& tree) -> Engine::Result<void> {
            // The cast is sound because the connection comes from the `postgres` store;
            // ValuesStatement and Select need the PostgreSQL type.
            auto& connection = static_cast<PostgresTreeConnection&>(tree);
            auto statement = KELVARA_TRY(PostgresChildIndex::ValuesStatement(connection, Path("players"), ParseQuery(rawQuery)));
            if (!statement)
                return Engine::MakeError("not served by the index");
            // EXPLAIN without ANALYZE plans the statement but does not run it. The parameters are
            // still passed, since the statement refers to them.
            auto result = KELVARA_TRY(connection.Select("EXPLAIN " + statement->sql, statement->parameters));
            // EXPLAIN returns one row for each line of the plan, so the rows are joined with line
            // breaks into one text to search.
            for (int row = 0; row < PQntuples(result.get()); ++row)
                plan += std::string(PQgetvalue(result.get(), row, 0), size_t(PQgetlength(result.get(), row, 0))) + "\n";
            return {};
        });
        EXPECT_TRUE(read) << rawQuery << ": " << read.GetError().message;
        return plan;
    }

    // Members are destroyed in reverse order, so the directory, declared first, outlives the
    // SQLite store whose file lies in it.
    TestSupport::TemporaryDirectory directory;
    std::string uri;
    std::unique_ptr<TableStore> sqlite;
    std::unique_ptr<TableStore> postgres;
};

// The plain case: the indexes as made over the finished table, with no write after them.
TEST_F(PostgresChildIndexTest, AnswersAsTheSqliteIndexAndTheScanDo)
{
    ExpectAgreement("");
}

// Applies the same changes to both stores, each of which alters an ordering value or its kind, or
// writes the same value again, and then repeats every query.
TEST_F(PostgresChildIndexTest, FollowsEveryWrite)
{
    for (TableStore* store : { sqlite.get(), postgres.get() }) {
        ASSERT_TRUE(store->Write(Path("players"), [](TreeConnection& connection) -> Engine::Result<void> {
            // Null is written over a child that has an ordering value, so the query results must
            // lose it.
            KELVARA_TRY_VOID(connection.Replace(Path("players/é"), json()));
            KELVARA_TRY_VOID(connection.Replace(Path("players/z"), json::parse(R"({"time": 1e301})")));
            KELVARA_TRY_VOID(connection.Replace(Path("players/a/time"), json("5")));
            // Writes below the ordering value itself: the time of "d" was the string "text" and is
            // now an object, which moves "d" behind all strings.
            KELVARA_TRY_VOID(connection.Replace(Path("players/d/time/now"), json(1)));
            // A primitive record gives way to an object, and an object to a primitive.
            KELVARA_TRY_VOID(connection.Replace(Path("players/n/time"), json(7)));
            // The whole record becomes a number, so "w" no longer has a time, although it held an
            // object there before.
            KELVARA_TRY_VOID(connection.Replace(Path("players/w"), json(3)));
            return connection.Replace(Path("players/h/time"), json(2e300));
        }));
    }
    ExpectAgreement("after writes: ");
    // Objects order last, and after the writes "d" is the only child with an object as its time.
    // Before it come the greatest strings, "te", "text" and "tëxt", of q, o and p; ë follows e
    // because its first UTF-8 byte is larger.
    auto answer = Ask(*postgres, Path("players"), "orderBy=%22time%22&limitToLast=4");
    ASSERT_TRUE(answer.indexed.has_value());
    EXPECT_EQ(Join(*answer.indexed), "q o p d");
}

TEST_F(PostgresChildIndexTest, ServersOnOneDatabaseShareTheIndexAndMakeItOnce)
{
    // Two more servers start together on the same database and make the same indexes.
    std::unique_ptr<TableStore> others[2];
    std::thread starting[2];
    Engine::Result<void> created[2];
    for (int i = 0; i < 2; ++i) {
        // The index i is captured by value because the loop goes on changing it. Each thread
        // writes only its own slots of `others` and `created`, so no lock is needed, and the slots
        // are read after the joins.
        starting[i] = std::thread([&, i] {
            auto opened = TableStore::Open(uri, Durability::Normal, 1);
            if (!opened) {
                created[i] = opened.GetError();
                return;
            }
            others[i] = std::move(opened.Value());
            created[i] = others[i]->CreateIndex(Path("players"), Path("time"));
            // No child has a score yet, so this index starts without a value to hold; the write
            // below gives it the first.
            if (created[i])
                created[i] = others[i]->CreateIndex(Path("players"), Path("score"));
        });
    }
    for (auto& thread : starting)
        thread.join();
    for (const auto& result : created)
        ASSERT_TRUE(result) << result.GetError().message;
    // A write through one server is in the index that the others read.
    ASSERT_TRUE(others[0]->Write(Path("players/new"), [](TreeConnection& connection) -> Engine::Result<void> {
        // The time 2e301 lies above every number in the table, the largest being 1e300 of "j", so
        // the child comes first in a query that starts at 1e301.
        return connection.Replace(Path("players/new"), json::parse(R"({"time": 2e301, "score": 1})"));
    }));
    for (TableStore* store : { postgres.get(), others[1].get() }) {
        auto answer = Ask(*store, Path("players"), "orderBy=%22time%22&startAt=1e301");
        ASSERT_TRUE(answer.indexed.has_value());
        // After the one number come the strings, "" of x, "Text" of k, "te" of q, then "text" of
        // both d and o, tied and so ordered by key, and "tëxt" of p. The objects of h and w end
        // the list, again by key.
        EXPECT_EQ(Join(*answer.indexed), "new x k q d o p h w");
        EXPECT_EQ(Join(*answer.indexed), Join(answer.scanned));
    }
    auto answer = Ask(*postgres, Path("players"), "orderBy=%22score%22&startAt=0");
    ASSERT_TRUE(answer.indexed.has_value());
    // Children without a score count as null, which orders before 0, so only the new child is in
    // the range.
    EXPECT_EQ(Join(*answer.indexed), "new");
}

namespace {

// One statement on a connection of the test's own, outside the stores; its first value.
std::string RunSql(PGconn* connection, const std::string& sql)
{
    // PQexec hands over a result that must be cleared, so the value is copied into a string first.
    // A statement that returns no rows gives empty text.
    PGresult* result = PQexec(connection, sql.c_str());
    EXPECT_TRUE(PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(connection);
    std::string value = PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
    PQclear(result);
    return value;
}

}

// Holds a transaction open, starts an index build that must wait for it, and shows that a write
// through the store finishes meanwhile. The order matters: the transaction must be open before the
// build starts, and the write must begin only once the build is seen waiting.
TEST_F(PostgresChildIndexTest, WritesGoOnWhileAnIndexIsBuilt)
{
    // Another client's write transaction stays open, so the build has to wait for it to end.
    std::unique_ptr<PGconn, decltype(&PQfinish)> other(PQconnectdb(uri.c_str()), &PQfinish);
    ASSERT_EQ(PQstatus(other.get()), CONNECTION_OK) << PQerrorMessage(other.get());
    RunSql(other.get(), "BEGIN");
    // Leaves the value as it is, but the update makes this a writing transaction on the table,
    // which lasts until the COMMIT below.
    RunSql(other.get(), "UPDATE kelvara_nodes SET value = value WHERE path = 'players/a/name'");
    Engine::Result<void> created;
    std::thread building([&] { created = postgres->CreateIndex(Path("players"), Path("name")); });
    std::unique_ptr<PGconn, decltype(&PQfinish)> watcher(PQconnectdb(uri.c_str()), &PQfinish);
    // Polls until one session whose statement starts with CREATE INDEX waits for a lock. The
    // polling statement holds the same words but starts with SELECT, so it does not count itself.
    while (RunSql(watcher.get(), "SELECT count(*) FROM pg_stat_activity WHERE query LIKE 'CREATE INDEX%' AND wait_event_type = 'Lock'") != "1")
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // While the build waits, writes of this server still commit: a build that held the table
    // would keep them waiting until the other transaction ends.
    auto written = std::async(std::launch::async, [&] {
        return postgres->Write(Path("players/t"), [](TreeConnection& connection) -> Engine::Result<void> {
            return connection.Replace(Path("players/t/name"), json("written during the build"));
        });
    });
    // The bounded wait turns a blocked write into a failed check instead of a test that hangs.
    bool writtenInTime = written.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // The commit has to come before the join, because the build waits for this transaction and the
    // join waits for the build. It also releases a write that was held up, so written.get() can
    // return.
    RunSql(other.get(), "COMMIT");
    building.join();
    // Checked only after the join: a failed assertion leaves the function, and destroying a thread
    // that is still joinable ends the whole process.
    ASSERT_TRUE(writtenInTime);
    EXPECT_TRUE(written.get());
    ASSERT_TRUE(created) << created.GetError().message;
    auto answer = Ask(*postgres, Path("players"), "orderBy=%22name%22&limitToLast=1");
    ASSERT_TRUE(answer.indexed.has_value());
    // Among the names, "written during the build" orders after "a" and "no time", so "t" comes
    // last only if the index took in the write made while it was being built.
    EXPECT_EQ(Join(*answer.indexed), "t");
}

TEST_F(PostgresChildIndexTest, AnIndexLeftInvalidIsMadeAgain)
{
    // What a build cut short (a server killed in the middle) leaves behind.
    std::unique_ptr<PGconn, decltype(&PQfinish)> other(PQconnectdb(uri.c_str()), &PQfinish);
    ASSERT_EQ(PQstatus(other.get()), CONNECTION_OK) << PQerrorMessage(other.get());
    const std::string ours = "(SELECT oid FROM pg_class WHERE relname ~ '^kelvara_(values|objects)_' AND relkind = 'i')";
    // Confirms that the pattern finds the four indexes left by the two CreateIndex calls of SetUp,
    // so that the update below does not pass over them unnoticed.
    ASSERT_EQ(RunSql(other.get(), "SELECT count(*) FROM pg_index WHERE indexrelid IN " + ours), "4");
    // PostgreSQL does not use an index for queries while indisvalid is false, which is also the
    // state that an interrupted concurrent build leaves.
    RunSql(other.get(), "UPDATE pg_index SET indisvalid = false WHERE indexrelid IN " + ours);
    ASSERT_TRUE(postgres->CreateIndex(Path("players"), Path("time")));
    ASSERT_TRUE(postgres->CreateIndex(Path("players"), Path("stats/best")));
    // The same count as before, now of valid indexes only: each one was made again, and no invalid
    // one was simply kept.
    EXPECT_EQ(RunSql(other.get(), "SELECT count(*) FROM pg_index WHERE indisvalid AND indexrelid IN " + ours), "4");
    ExpectAgreement("made again: ");
}

// Uses location names and a child key with characters that mean something in SQL literals, in LIKE
// patterns or in JSON, and checks that the index can be made and gives the right child.
TEST_F(PostgresChildIndexTest, KeysWithQuotesStayInsideTheirLiterals)
{
    const char* names[] = { "it's", "a\"b", "back\\slash", "per%cent_", "ünï" };
    for (const char* name : names) {
        std::string location = std::string(name);
        ASSERT_TRUE(postgres->Write(Path(location), [&](TreeConnection& connection) -> Engine::Result<void> {
            KELVARA_TRY_VOID(connection.Replace(Path(location + "/a"), json::parse(R"({"o'k\"": 1})")));
            KELVARA_TRY_VOID(connection.Replace(Path(location + "/b"), json::parse(R"({"o'k\"": 2})")));
            // The key of "c" is the indexed key with an x after it, and its value 3 is the
            // largest. An index that matched the key as a prefix would answer "c" instead of "b".
            return connection.Replace(Path(location + "/c"), json::parse(R"({"o'k\"x": 3})"));
        }));
        auto created = postgres->CreateIndex(Path(location), Path("o'k\""));
        ASSERT_TRUE(created) << name << ": " << created.GetError().message;
        // Decoded, the ordering child is the JSON string "o'k\"", which stands for the same key as
        // the one indexed above.
        auto answer = Ask(*postgres, Path(location), "orderBy=%22o'k%5C%22%22&limitToLast=1");
        ASSERT_TRUE(answer.indexed.has_value()) << name;
        EXPECT_EQ(Join(*answer.indexed), "b") << name;
    }
}

// Fills the location with 50000 children and checks the plans, once without table statistics and
// once with them, because the planner may choose differently.
TEST_F(PostgresChildIndexTest, OrderedQueriesReadTheIndexNotTheTable)
{
    ASSERT_TRUE(postgres->Write(Path("players"), [](TreeConnection& connection) -> Engine::Result<void> {
        // 7919 and 50000 share no factor, so the times are the numbers 0 to 49999, each once, in
        // scattered order: child 1 gets 7919 and child 7 gets 55433 - 50000 = 5433. The likes take
        // just seven values, so about 7143 children tie on each, and a limit of 5 has to cut
        // through a tie.
        json many = json::object();
        for (int i = 0; i < 50000; ++i)
            many["p" + std::to_string(i)] = { { "name", "p" + std::to_string(i) }, { "likes", i % 7 }, { "time", (i * 7919) % 50000 } };
        return connection.Replace(Path("players"), many);
    }));
    // An index made over a full table, as a server that starts on one makes it.
    ASSERT_TRUE(postgres->CreateIndex(Path("players"), Path("likes")));
    struct Case {
        const char* query;
        // A limited query reads the index in its order and stops; a range may gather its few
        // rows from the index first and sort them.
        bool inIndexOrder;
    };
    const Case cases[] = {
        { "orderBy=%22time%22&limitToLast=50", true },
        { "orderBy=%22time%22&startAt=100&limitToFirst=10", true },
        { "orderBy=%22time%22&endAt=2000&limitToLast=10", true },
        { "orderBy=%22time%22&startAt=100&endAt=120", false },
        { "orderBy=%22time%22&equalTo=4000", false },
        { "orderBy=%22likes%22&limitToLast=5", true },
        { "orderBy=%22likes%22&startAt=3&limitToFirst=5", true },
    };
    // Right after a large write the planner has no statistics of the table yet; then it has.
    for (const std::string when : { "before ANALYZE: ", "after ANALYZE: " }) {
        for (const auto& one : cases) {
            std::string plan = when + one.query + "\n" + Plan(one.query);
            // The text also matches "Bitmap Index Scan", which is welcome for the ranges that
            // gather their rows first.
            EXPECT_NE(plan.find("Index Scan"), std::string::npos) << plan;
            EXPECT_NE(plan.find("kelvara_values_"), std::string::npos) << plan;
            EXPECT_EQ(plan.find("Seq Scan"), std::string::npos) << plan;
            if (one.inIndexOrder) {
                // Also rules out "Incremental Sort", which would show that the index gives only
                // part of the order, such as the value without the key among ties.
                EXPECT_EQ(plan.find("Sort"), std::string::npos) << plan;
            }
        }
        // Gives the planner its statistics for the second round. ANALYZE, unlike VACUUM, may run
        // inside a transaction.
        ASSERT_TRUE(postgres->Write(Path("players"), [](TreeConnection& connection) -> Engine::Result<void> {
            return static_cast<PostgresTreeConnection&>(connection).Execute("ANALYZE kelvara_nodes");
        }));
    }
}

}
