/*
 * Exercises a JSON-over-HTTP store end to end: a real server is started on a database file and a
 * client talks to it through its port, so the cases judge it by statuses, headers, bodies and log
 * lines. The base fixture's Start builds the server and client pair, and a case may call it again
 * to change options or to reopen the same database. Read and Write wrap a GET and a PUT that have
 * to succeed, while cases about refusals use the client directly and compare the status. The query
 * fixture adds a fixed table of players and reduces an answer to its set of keys. The access log
 * is filled from the server's side and read by the test, so a mutex guards it, and cases that
 * inspect it stop the server first.
 */
#include "server/PlayersServer.h"
#include "tests/engine/core/ThreadNames.h"
#include "tests/server/TemporaryDirectory.h"
#include "tests/server/TestHttpClient.h"
#include "tests/server/TestStores.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace Server {

using nlohmann::json;
using ::testing::IsSupersetOf;
using TestSupport::TestHttpClient;
using TestSupport::TestResponse;

// Every case runs against each store (KELVARA_INSTANTIATE_FOR_EVERY_STORE below).
class PlayersServerTest : public TestSupport::EveryStoreTest {
protected:
    // The base may skip the case. Then nothing is started and both pointers stay null, which the
    // resets in TearDown accept.
    void SetUp() override
    {
        EveryStoreTest::SetUp();
        if (!IsSkipped())
            Start();
    }

    // The server logs from its own thread, so it stops before the log it writes to goes away.
    void TearDown() override
    {
        // The client goes before the server it is connected to.
        client.reset();
        server.reset();
    }

    // Replaces the running pair with a new one on the same database. The caller's databaseFile,
    // workerThreads and accessLog are overwritten; every other option is kept as passed. If the
    // server does not start, the assertion ends this function with both pointers null.
    void Start(PlayersServerOptions options = {})
    {
        // The old server has to be gone before the new one opens the database, because a file that
        // another server holds is refused (see ASecondServerOnTheSameFileIsRefused).
        client.reset();
        server.reset();
        options.databaseFile = database;
        options.workerThreads = 4;
        // Runs on the server's side, hence the lock. The line arrives as a view, so its text is
        // copied into the vector rather than kept by reference.
        options.accessLog = [this](std::string_view line) {
            std::lock_guard lock(logMutex);
            log.emplace_back(line);
        };
        auto started = PlayersServer::Start(options);
        ASSERT_TRUE(started.HasValue()) << started.GetError().message;
        server = std::move(started.Value());
        // The port is asked of the running server, so each restart needs a new client as well.
        client = std::make_unique<TestHttpClient>(server->Port());
    }

    // Gets a target that must answer 200 and parses the body. A function that returns a value
    // cannot use ASSERT, so a wrong status is recorded as a failure and the body is parsed all the
    // same. An absent location gives a null value.
    json Read(std::string_view target)
    {
        TestResponse response = client->Get(target);
        EXPECT_EQ(response.status, 200) << target << ": " << response.body;
        return response.Json();
    }

    // Puts the serialized value, so a C++ string arrives as a quoted JSON string, and nullptr
    // arrives as null, which removes the location. A failed assertion leaves this helper only; the
    // calling case goes on.
    void Write(std::string_view target, const json& value)
    {
        TestResponse response = client->Put(target, value.dump());
        ASSERT_EQ(response.status, 200) << target << ": " << response.body;
    }

    // Members are destroyed in reverse order, so the mutex and the log outlive the server whose
    // callback uses them. Keep them declared above it.
    std::mutex logMutex;
    std::vector<std::string> log;
    std::unique_ptr<PlayersServer> server;
    std::unique_ptr<TestHttpClient> client;
};

namespace {

// The common record. Its likes and time are 0, so a case that writes another number can tell its
// own change from the starting state. Cases copy it before changing a field.
const json ABCD = json::parse(R"({"name":"abcd","guid":"0f8fad5b-d9cb-469f-a165-70867728950e","likes":0,"time":0})");

}

TEST_P(PlayersServerTest, ItsThreadsAreNamedForWhatTheyDo)
{
    // Two event threads give the suffixes 0 and 1. Start sets four workers, so http-worker-3 is
    // the last of them. The superset match leaves room for the other threads of the process.
    PlayersServerOptions options;
    options.eventThreads = 2;
    Start(options);
    std::vector<std::string> expected = { "http-event-0", "http-event-1", "http-worker-0", "http-worker-3", "store-commit" };
    EXPECT_THAT(::TestSupport::ThreadNamesOnceThere(expected), IsSupersetOf(expected));
}

TEST_P(PlayersServerTest, PutThenGetReturnsThePlayerRecord)
{
    // The keys are sent as name, guid, likes, time, and the exact text compared below has them
    // sorted: guid, likes, name, time. The long fraction has to come back digit for digit.
    std::string body = R"({"name":"abcd","guid":"0f8fad5b-d9cb-469f-a165-70867728950e","likes":4,"time":12.300000190734863})";
    TestResponse put = client->Put("/players/abcd.json", body, { { "Content-Type", "application/json" } });
    EXPECT_EQ(put.status, 200);
    EXPECT_EQ(put.Json(), json::parse(body));

    TestResponse get = client->Get("/players/abcd.json");
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.Header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(get.body, R"({"guid":"0f8fad5b-d9cb-469f-a165-70867728950e","likes":4,"name":"abcd","time":12.300000190734863})");
    EXPECT_EQ(Read("/players.json"), json({ { "abcd", json::parse(body) } }));
}

// A missing location is an ordinary answer, status 200 with the body null, at the root, at a
// table, at a record and at a field alike. No 404 is involved.
TEST_P(PlayersServerTest, AbsentLocationsReadAsNull)
{
    for (const char* target : { "/.json", "/players.json", "/players/none.json", "/players/none/likes.json" }) {
        TestResponse response = client->Get(target);
        EXPECT_EQ(response.status, 200) << target;
        EXPECT_EQ(response.body, "null") << target;
    }
}

// The doubled slashes of the write name the same location as the single ones of the reads. A slash
// just before .json adds no level either, so /players/abcd/.json is the record itself.
TEST_P(PlayersServerTest, ReadsWorkAtEveryDepthAndRepeatedSlashesAreOneSeparator)
{
    Write("//players//abcd.json", ABCD);
    EXPECT_EQ(Read("/.json"), json({ { "players", { { "abcd", ABCD } } } }));
    EXPECT_EQ(Read("/players.json"), json({ { "abcd", ABCD } }));
    EXPECT_EQ(Read("/players/abcd.json"), ABCD);
    EXPECT_EQ(Read("/players/abcd/name.json"), "abcd");
    EXPECT_EQ(Read("/players/abcd/.json"), ABCD);
}

TEST_P(PlayersServerTest, PutReplacesTheWholeLocation)
{
    Write("/players/abcd.json", ABCD);
    Write("/players/abcd.json", json({ { "name", "abcd" } }));
    EXPECT_EQ(Read("/players/abcd.json"), json({ { "name", "abcd" } }));

    // A location holds either a plain value or children. Writing /a/b drops the text that stood at
    // /a, and writing 2 at /a drops the child b again.
    Write("/a.json", "text");
    Write("/a/b.json", 1);
    EXPECT_EQ(Read("/a.json"), json({ { "b", 1 } }));
    Write("/a.json", 2);
    EXPECT_EQ(Read("/a.json"), 2);
    EXPECT_EQ(Read("/a/b.json"), nullptr);
}

TEST_P(PlayersServerTest, NullAndDeleteRemoveAndEmptyParentsDisappear)
{
    // Two records, removed in two ways: one by DELETE, the other by writing null. When the second
    // goes, players has no children left and reads as null itself.
    Write("/players/abcd.json", ABCD);
    Write("/players/efgh.json", ABCD);
    TestResponse deleted = client->Delete("/players/abcd.json");
    EXPECT_EQ(deleted.status, 200);
    EXPECT_EQ(deleted.body, "null");
    Write("/players/efgh.json", nullptr);
    EXPECT_EQ(Read("/players.json"), nullptr);

    // Empty objects and nulls store nothing, even when nested, so after these two writes the whole
    // database still reads as null.
    Write("/players/abcd.json", json::object());
    Write("/players/efgh.json", json({ { "nested", json::object() }, { "none", nullptr } }));
    EXPECT_EQ(Read("/.json"), nullptr);

    // Setting each field to null through PATCH removes the record together with its parent.
    Write("/players/abcd.json", ABCD);
    EXPECT_EQ(client->Patch("/players/abcd.json", R"({"name": null, "guid": null, "likes": null, "time": null})").status, 200);
    EXPECT_EQ(Read("/.json"), nullptr);
}

// In byte order, space (0x20) and '-' (0x2D) sort before '/' (0x2F), and '0' (0x30) sorts directly
// after it. The keys "ab c", "ab-c" and "ab0" therefore lie right around the path text "ab/",
// where a lookup of ab's children by text range would pick up a neighbour if its bounds were
// slightly off.
TEST_P(PlayersServerTest, SiblingsWithSharedPrefixesStayApart)
{
    json value = json::parse(R"({"ab": {"x": 1, "y": {"z": 2}}, "ab0": 3, "ab-c": 4, "ab c": 5, "a": 6, "abc": 7})");
    Write("/t.json", value);
    EXPECT_EQ(Read("/t/ab.json"), value["ab"]);
    EXPECT_EQ(Read("/t.json?shallow=true"), json::parse(R"({"ab": true, "ab0": 3, "ab-c": 4, "ab c": 5, "a": 6, "abc": 7})"));
    // Removing ab with its nested children must leave the five siblings whose names begin with the
    // same letter.
    Write("/t/ab.json", nullptr);
    value.erase("ab");
    EXPECT_EQ(Read("/t.json"), value);
    // The plain value 6 at a becomes an object. Its child is the path a/b, which must not be
    // confused with the keys ab0 or abc.
    Write("/t/a.json", json({ { "b", 8 } }));
    value["a"] = { { "b", 8 } };
    EXPECT_EQ(Read("/t.json"), value);
}

TEST_P(PlayersServerTest, PatchUpdatesOnlyTheNamedChildren)
{
    Write("/players/abcd.json", ABCD);
    // The answer to a PATCH echoes the children that were sent, not the merged record. Only the
    // read afterwards shows that the other three fields were kept.
    TestResponse patched = client->Patch("/players/abcd.json", R"({"likes": 5})");
    EXPECT_EQ(patched.status, 200);
    EXPECT_EQ(patched.Json(), json({ { "likes", 5 } }));
    json expected = ABCD;
    expected["likes"] = 5;
    EXPECT_EQ(Read("/players/abcd.json"), expected);
}

// A key of a PATCH may be a path relative to the patched location. Leading, doubled and trailing
// slashes are dropped, so "/meta//version/" means meta/version. Although the patch is applied at
// the root, only the named paths change: the guid of abcd stays.
TEST_P(PlayersServerTest, PatchAcceptsMultiPathKeys)
{
    Write("/players/abcd.json", ABCD);
    EXPECT_EQ(client->Patch("/.json", R"({"players/abcd/likes": 7, "players/efgh/name": "efgh", "/meta//version/": 2})").status, 200);
    EXPECT_EQ(Read("/players/abcd/likes.json"), 7);
    EXPECT_EQ(Read("/players/abcd/guid.json"), ABCD["guid"]);
    EXPECT_EQ(Read("/players/efgh.json"), json({ { "name", "efgh" } }));
    EXPECT_EQ(Read("/meta.json"), json({ { "version", 2 } }));
}

// Each POST creates a child under a key chosen by the server and returns that key as name. The
// requests run one after another, so the keys must come back in ascending order.
TEST_P(PlayersServerTest, PostAddsChildrenUnderTimeOrderedKeys)
{
    std::vector<std::string> keys;
    for (int i = 0; i < 5; ++i) {
        TestResponse response = client->Post("/log.json", json({ { "n", i } }).dump());
        ASSERT_EQ(response.status, 200);
        std::string key = response.Json()["name"];
        EXPECT_EQ(key.size(), 20u);
        keys.push_back(key);
    }
    // Sorted order alone would permit equal neighbours, so the set is what proves that the five
    // keys are distinct.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
    json log = Read("/log.json");
    ASSERT_EQ(log.size(), keys.size());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(log[keys[i]], json({ { "n", i } }));
}

// The override is taken from a header or from a query parameter, and its letter case does not
// matter. A POST turned into a DELETE needs no body. GET is not an accepted override and gives
// 400.
TEST_P(PlayersServerTest, MethodOverrideTurnsPostIntoPutPatchOrDelete)
{
    EXPECT_EQ(client->Post("/a.json", R"({"x": 1, "y": 2})", { { "X-HTTP-Method-Override", "PUT" } }).status, 200);
    EXPECT_EQ(Read("/a.json"), json({ { "x", 1 }, { "y", 2 } }));
    EXPECT_EQ(client->Post("/a.json?x-http-method-override=PATCH", R"({"y": 3})").status, 200);
    EXPECT_EQ(Read("/a.json"), json({ { "x", 1 }, { "y", 3 } }));
    EXPECT_EQ(client->Post("/a.json", "", { { "X-HTTP-Method-Override", "delete" } }).status, 200);
    EXPECT_EQ(Read("/a.json"), nullptr);
    EXPECT_EQ(client->Post("/a.json", "1", { { "X-HTTP-Method-Override", "GET" } }).status, 400);
}

TEST_P(PlayersServerTest, PrintPrettyIndentsAndPrintSilentAnswersNoContent)
{
    Write("/players/abcd.json", ABCD);
    TestResponse pretty = client->Get("/players/abcd.json?print=pretty");
    EXPECT_NE(pretty.body.find("\n  \"guid\""), std::string::npos) << pretty.body;
    EXPECT_EQ(pretty.Json(), ABCD);

    // print=silent suppresses the answer, not the write: the status is 204 with no body, and the
    // record is there on the next read. An unknown print value gives 400 instead of being ignored.
    TestResponse silent = client->Put("/players/efgh.json?print=silent", ABCD.dump());
    EXPECT_EQ(silent.status, 204);
    EXPECT_TRUE(silent.body.empty());
    EXPECT_EQ(Read("/players/efgh.json"), ABCD);
    EXPECT_EQ(client->Get("/players.json?print=loud").status, 400);
}

// Shallow replaces each child that is an object with true and leaves plain values as they are.
// Asked of a plain value or an absent location, it changes nothing. The only value tried here
// besides true is refused.
TEST_P(PlayersServerTest, ShallowShowsObjectChildrenAsTrue)
{
    Write("/.json", json::parse(R"({"players": {"abcd": {"name": "abcd"}}, "count": 3, "title": "x"})"));
    EXPECT_EQ(Read("/.json?shallow=true"), json::parse(R"({"players": true, "count": 3, "title": "x"})"));
    EXPECT_EQ(Read("/count.json?shallow=true"), 3);
    EXPECT_EQ(Read("/none.json?shallow=true"), nullptr);
    EXPECT_EQ(client->Get("/.json?shallow=yes").status, 400);
}

TEST_P(PlayersServerTest, ValuesRoundTripAsTheHostedDatabaseKeepsThem)
{
    struct Case {
        const char* sent;
        const char* read;
    } cases[] = {
        { "0", "0" },
        { "5.0", "5" },
        { "-0.0", "0" },
        { "-17", "-17" },
        { "12.5", "12.5" },
        { "0.1", "0.1" },
        { "12.300000190734863", "12.300000190734863" },
        { "1e300", "1e+300" },
        { "1e20", "1e+20" },
        { "9007199254740993", "9007199254740993" },
        { "true", "true" },
        { "false", "false" },
        { "\"иван\"", "\"иван\"" },
        { "\"a\\u0000b\"", "\"a\\u0000b\"" },
        { "\"a\\\"b\\\\c\\n\"", "\"a\\\"b\\\\c\\n\"" },
        { "\"\"", "\"\"" },
    };
    // All values go to one location, so each PUT also replaces a value that may be of another
    // type. The bodies are compared as text, since comparing parsed numbers would treat 5.0 and 5
    // as equal.
    for (const auto& c : cases) {
        ASSERT_EQ(client->Put("/value.json", c.sent).status, 200) << c.sent;
        EXPECT_EQ(client->Get("/value.json").body, c.read) << c.sent;
    }
    // 1e999 is beyond the range of a double, and is refused rather than stored as infinity.
    EXPECT_EQ(client->Put("/value.json", "1e999").status, 400);
}

// An array is kept as children named 0, 1, 2, which is why /list/1 can be read and removed alone.
// Without child 1 the list still reads as an array, with null in the gap. A lone child 7 reads as
// an object, not as eight slots of which seven are null.
TEST_P(PlayersServerTest, ArraysAreStoredAsIndexedChildren)
{
    Write("/list.json", json::parse("[10, 20, 30]"));
    EXPECT_EQ(Read("/list.json"), json::parse("[10, 20, 30]"));
    EXPECT_EQ(Read("/list/1.json"), 20);
    Write("/list/1.json", nullptr);
    EXPECT_EQ(Read("/list.json"), json::parse("[10, null, 30]"));
    Write("/sparse.json", json({ { "7", "x" } }));
    EXPECT_EQ(Read("/sparse.json"), json({ { "7", "x" } }));
}

// The limits are tested from just outside: a key of 769 characters against the accepted 768, and
// 33 nested arrays against 32 levels. The 200000-deep body checks that extreme nesting gets an
// ordinary 400. Percent-encoding does not let a forbidden character through, so %2F is refused as
// part of a key. A PATCH may not name one path twice ("a/b" and "a//b/") nor a path and its own
// ancestor ("a" and "a/b").
TEST_P(PlayersServerTest, BadInputIsRefusedWithAnErrorBodyAndNothingStored)
{
    struct Case {
        const char* method;
        std::string target;
        std::string body;
        int status;
    } cases[] = {
        { "PUT", "/a.json", "{\"a\": ", 400 },
        { "PUT", "/a.json", "{\"a\": 1} trailing", 400 },
        { "PUT", "/a.json", "", 400 },
        { "PATCH", "/a.json", "", 400 },
        { "POST", "/a.json", "   ", 400 },
        { "PUT", "/a.json", "{\"a.b\": 1}", 400 },
        { "PUT", "/a.json", "{\"a\": {\"$b\": 1}}", 400 },
        { "PUT", "/a.json", "{\"a#\": 1}", 400 },
        { "PUT", "/a.json", "{\"[a\": 1}", 400 },
        { "PUT", "/a.json", "{\"a]\": 1}", 400 },
        { "PUT", "/a.json", "{\"a/b\": 1}", 400 },
        { "PUT", "/a.json", "{\"a\\u0001\": 1}", 400 },
        { "PUT", "/a.json", "{\"a\\u007f\": 1}", 400 },
        { "PUT", "/a.json", "{\"\": 1}", 400 },
        { "PUT", "/a.json", "{\"" + std::string(769, 'k') + "\": 1}", 400 },
        { "PUT", "/a.json", "\"\xff\"", 400 },
        { "PUT", "/a.json", std::string(33, '[') + std::string(33, ']'), 400 },
        { "PUT", "/a.json", std::string(200000, '[') + std::string(200000, ']'), 400 },
        { "PUT", "/a%2Fb.json", "1", 400 },
        { "PUT", "/a%2Eb.json", "1", 400 },
        { "PUT", "/a.b.json", "1", 400 },
        { "PUT", "/a$b.json", "1", 400 },
        { "PUT", "/a%23b.json", "1", 400 },
        { "PUT", "/a[b.json", "1", 400 },
        { "PUT", "/a]b.json", "1", 400 },
        { "PUT", "/a%01.json", "1", 400 },
        { "PUT", "/a%7F.json", "1", 400 },
        { "PUT", "/%FF.json", "1", 400 },
        { "PUT", "/a%zz.json", "1", 400 },
        { "PUT", "/" + std::string(769, 'k') + ".json", "1", 400 },
        { "PATCH", "/a.json", "[1, 2]", 400 },
        { "PATCH", "/a.json", "5", 400 },
        { "PATCH", "/.json", "{\"a\": 1, \"a/b\": 2}", 400 },
        { "PATCH", "/.json", "{\"a/b\": 1, \"a//b/\": 2}", 400 },
        { "PATCH", "/.json", "{\"a/.b\": 1}", 400 },
        { "PATCH", "/.json", "{\"/\": 1}", 400 },
        { "PUT", "/a", "1", 404 },
        { "PUT", "/a.jsonx", "1", 404 },
        { "FROB", "/a.json", "1", 405 },
        { "PATCH", "/a.json", "{\"x\": 1}", 400 },
    };
    // The last case is refused because of an if-match header, which only PUT and DELETE take.
    for (size_t i = 0; i < std::size(cases); ++i) {
        // New cases belong above the last row, because the header is attached by position.
        const auto& c = cases[i];
        TestSupport::Headers headers;
        if (i + 1 == std::size(cases))
            headers.emplace_back("If-Match", "null_etag");
        TestResponse response = client->Request(c.method, c.target, c.body, headers);
        // The target and body are cut to 40 characters, as one of the bodies is 400000 long and
        // would flood the failure message.
        EXPECT_EQ(response.status, c.status) << c.method << " " << c.target.substr(0, 40) << " " << c.body.substr(0, 40);
        json error = response.Json();
        EXPECT_TRUE(error.is_object() && error.contains("error") && error["error"].is_string()) << response.body;
    }
    // Checked once after the loop: if any of the refused writes had left something behind, the
    // root would not be null.
    EXPECT_EQ(Read("/.json"), nullptr);
    EXPECT_EQ(client->Request("FROB", "/a.json").Header("allow"), "GET, PUT, PATCH, POST, DELETE, HEAD, OPTIONS");
}

// Sends each target as GET and then as HEAD, and requires the same status and headers. The targets
// include refused ones, such as the unquoted orderBy and the path without .json, since error
// answers follow the same rule.
TEST_P(PlayersServerTest, HeadAnswersAsGetWithoutTheBody)
{
    Write("/players/abcd.json", ABCD);
    struct Case {
        std::string target;
        TestSupport::Headers headers;
    } cases[] = {
        { "/players/abcd.json", {} },
        { "/players.json?print=pretty", {} },
        { "/players.json?orderBy=%22likes%22&limitToFirst=1", {} },
        { "/players/none.json", { { "X-Firebase-ETag", "true" } } },
        { "/players/abcd.json", { { "X-Firebase-ETag", "true" } } },
        { "/players/abcd.json?print=silent", {} },
        { "/players.json?orderBy=likes", {} },
        { "/players/abcd.json", { { "If-Match", "null_etag" } } },
        { "/players", {} },
    };
    // GET and HEAD alternate on one connection, so a body sent after a HEAD head would be read
    // as the next answer.
    for (const auto& c : cases) {
        TestResponse get = client->Get(c.target, c.headers);
        TestResponse head = client->Request("HEAD", c.target, {}, c.headers);
        EXPECT_EQ(head.status, get.status) << c.target;
        EXPECT_TRUE(head.body.empty()) << c.target;
        // Content-Length on a HEAD answer is the size of the body that GET would send, though no
        // body follows. A 204 answer carries no such header.
        EXPECT_EQ(head.HasHeader("content-length"), get.status != 204) << c.target;
        if (get.status != 204) {
            EXPECT_EQ(head.Header("content-length"), std::to_string(get.body.size())) << c.target;
        }
        for (const char* name : { "content-type", "etag", "cache-control", "connection" })
            EXPECT_EQ(head.Header(name), get.Header(name)) << c.target << " " << name;
        // Comparing the number of headers catches one that is present on just one side and is not
        // among the four names above.
        EXPECT_EQ(head.headers.size(), get.headers.size()) << c.target;
    }
    // A final GET shows that the connection is still in step after the last HEAD.
    EXPECT_EQ(client->Get("/players/abcd.json").Json(), ABCD);
}

// OPTIONS is answered before the path and the credentials matter: a target without .json and one
// with a wrong auth value get the same 204. The body sent along is ignored, which the last read
// confirms.
TEST_P(PlayersServerTest, OptionsListsTheAllowedMethodsAndChangesNothing)
{
    Write("/players/abcd.json", ABCD);
    for (const char* target : { "/players/abcd.json", "/.json", "/players", "/players/abcd.json?auth=wrong" }) {
        TestResponse response = client->Request("OPTIONS", target, "{\"x\": 1}");
        EXPECT_EQ(response.status, 204) << target;
        EXPECT_EQ(response.Header("allow"), "GET, PUT, PATCH, POST, DELETE, HEAD, OPTIONS") << target;
        EXPECT_TRUE(response.body.empty()) << target;
    }
    EXPECT_EQ(Read("/.json"), json({ { "players", { { "abcd", ABCD } } } }));
}

TEST_P(PlayersServerTest, LongestKeysAndDeepestValuesAreAccepted)
{
    // 768 characters is the longest key accepted; the refusal of 769 is tested in
    // BadInputIsRefusedWithAnErrorBodyAndNothingStored.
    std::string key(768, 'k');
    Write("/" + key + ".json", 1);
    EXPECT_EQ(Read("/.json"), json({ { key, 1 } }));
    // 32 levels in all: two in the path, thirty in the body.
    std::string body = "1";
    // Each pass wraps the body in one more object, so thirty passes give thirty levels. Under /a/b
    // that makes 2 + 30 = 32, which is accepted. Under /a/b/c it makes 3 + 30 = 33, which is
    // refused.
    for (int i = 0; i < 30; ++i)
        body = "{\"k\":" + body + "}";
    EXPECT_EQ(client->Put("/a/b.json", body).status, 200);
    EXPECT_EQ(client->Put("/a/b/c.json", body).status, 400);
}

// In a%2541 the %25 becomes a percent sign and the result is not decoded again, so the key is the
// literal text a%41. Decoding twice would store it as aA. For the same reason the last read, whose
// a%41 decodes to aA, finds nothing.
TEST_P(PlayersServerTest, PercentEncodedKeysAreDecodedOnce)
{
    Write("/players/%D0%B8%D0%B2%D0%B0%D0%BD.json", ABCD);
    Write("/players/a%2541.json", 1);
    Write("/players/a%20b.json", 2);
    EXPECT_EQ(Read("/players/иван.json"), ABCD);
    json players = Read("/players.json");
    EXPECT_TRUE(players.contains("иван"));
    EXPECT_EQ(players["a%41"], 1);
    EXPECT_EQ(players["a b"], 2);
    EXPECT_EQ(Read("/players/a%41.json"), nullptr);
}

// Walks one record through a conditional create, update, failed update and delete. Each step
// depends on the tag left by the one before, so the order matters.
TEST_P(PlayersServerTest, ETagsGuardConditionalWrites)
{
    // A GET carries a tag only when the request asks for one. An absent location has the fixed tag
    // null_etag, so sending that in if-match means: write only if nothing is there yet.
    TestResponse absent = client->Get("/players/abcd.json", { { "X-Firebase-ETag", "true" } });
    EXPECT_EQ(absent.Header("etag"), "null_etag");
    EXPECT_FALSE(client->Get("/players/abcd.json").HasHeader("etag"));

    TestResponse created = client->Put("/players/abcd.json", ABCD.dump(), { { "if-match", "null_etag" } });
    EXPECT_EQ(created.status, 200);
    std::string etag = client->Get("/players/abcd.json", { { "X-Firebase-ETag", "true" } }).Header("etag");
    EXPECT_FALSE(etag.empty());
    // A conditional PUT returns the tag of the new value, the same one a GET would give, so the
    // next conditional write needs no read in between.
    EXPECT_EQ(created.Header("etag"), etag);

    json changed = ABCD;
    changed["likes"] = 1;
    TestResponse updated = client->Put("/players/abcd.json", changed.dump(), { { "if-match", etag } });
    EXPECT_EQ(updated.status, 200);
    EXPECT_NE(updated.Header("etag"), etag);

    json lost = ABCD;
    lost["likes"] = 99;
    // The old tag no longer matches. The 412 answer holds the current value and its tag, which is
    // what a client needs to redo its change and try again.
    TestResponse stale = client->Put("/players/abcd.json", lost.dump(), { { "if-match", etag } });
    EXPECT_EQ(stale.status, 412);
    EXPECT_EQ(stale.Json(), changed);
    EXPECT_EQ(stale.Header("etag"), updated.Header("etag"));
    EXPECT_EQ(client->Delete("/players/abcd.json", { { "if-match", etag } }).status, 412);
    EXPECT_EQ(Read("/players/abcd.json"), changed);

    // A tag is also accepted in double quotes, the form that HTTP itself prescribes.
    EXPECT_EQ(client->Delete("/players/abcd.json", { { "if-match", "\"" + updated.Header("etag") + "\"" } }).status, 200);
    EXPECT_EQ(Read("/players/abcd.json"), nullptr);
}

// Fills /players with records whose time covers each kind of value. Ordered by time they run:
// dmitri (no time), anna 10, clara 20.5, boris 30, egor (a string), fedor (an object). The likes
// are the distinct numbers 0 to 5. The expected sets in the query cases follow from this table, so
// a change here changes them too.
class PlayersServerQueryTest : public PlayersServerTest {
protected:
    void SetUp() override
    {
        PlayersServerTest::SetUp();
        // A skip in the base returns only from the base's SetUp. Without this check the Write
        // below would use a null client.
        if (IsSkipped())
            return;
        Write("/players.json", json::parse(R"({
            "anna": {"name": "anna", "time": 10, "likes": 3},
            "boris": {"name": "boris", "time": 30, "likes": 1},
            "clara": {"name": "clara", "time": 20.5, "likes": 2},
            "dmitri": {"name": "dmitri", "likes": 0},
            "egor": {"name": "egor", "time": "long", "likes": 5},
            "fedor": {"name": "fedor", "time": {"best": 1}, "likes": 4}
        })"));
    }

    // Runs a query on /players and returns the keys of the records it selected. The order is lost
    // in a JSON object, so the cases test which records are chosen, not their sequence. Each
    // record's name must equal its key, which shows that a value was not returned under another's
    // key.
    std::set<std::string> Matching(const std::string& query)
    {
        json result = Read("/players.json?" + query);
        EXPECT_TRUE(result.is_object()) << query << ": " << result;
        std::set<std::string> keys;
        for (const auto& [key, value] : result.items()) {
            keys.insert(key);
            EXPECT_EQ(value["name"], key);
        }
        return keys;
    }
};

TEST_P(PlayersServerQueryTest, OrderByChildCutsAndLimitsAsTheHostedDatabase)
{
    using Keys = std::set<std::string>;
    // The quotes around orderBy may be percent-encoded, as here, or sent raw, as in the lines
    // below.
    EXPECT_EQ(Matching("orderBy=%22time%22&limitToLast=2"), (Keys { "egor", "fedor" }));
    // Strings and objects sort after all numbers, so endAt=1000 cuts off egor and fedor before the
    // limit takes the last two. Without the bound, as in the line above, those two would be the
    // answer.
    EXPECT_EQ(Matching("orderBy=\"time\"&endAt=1000&limitToLast=2"), (Keys { "boris", "clara" }));
    EXPECT_EQ(Matching("orderBy=\"time\"&limitToFirst=2"), (Keys { "dmitri", "anna" }));
    // Both bounds are inclusive: boris, at exactly 30, is selected.
    EXPECT_EQ(Matching("orderBy=\"time\"&startAt=15&endAt=30"), (Keys { "boris", "clara" }));
    EXPECT_EQ(Matching("orderBy=\"time\"&equalTo=20.5"), (Keys { "clara" }));
    EXPECT_EQ(Matching("orderBy=\"time\"&equalTo=\"long\""), (Keys { "egor" }));
    // A record without the child counts as having null there, so this finds dmitri.
    EXPECT_EQ(Matching("orderBy=\"time\"&equalTo=null"), (Keys { "dmitri" }));
    // No number reaches 1000, but the string and the object sort beyond every number and so pass
    // the lower bound.
    EXPECT_EQ(Matching("orderBy=\"time\"&startAt=1000"), (Keys { "egor", "fedor" }));
    EXPECT_EQ(Matching("orderBy=\"time/best\"&equalTo=1"), (Keys { "fedor" }));
    EXPECT_EQ(Matching("orderBy=\"likes\"&limitToLast=3"), (Keys { "anna", "egor", "fedor" }));
    EXPECT_EQ(Matching("orderBy=\"time\"&equalTo=999"), Keys {});
    // A query that matches nothing answers with an empty object, unlike a plain read of an absent
    // location, which gives null.
    EXPECT_EQ(client->Get("/players.json?orderBy=\"time\"&equalTo=999").body, "{}");
}

TEST_P(PlayersServerQueryTest, OrderByKeyAndValue)
{
    using Keys = std::set<std::string>;
    EXPECT_EQ(Matching("orderBy=\"$key\"&limitToFirst=2"), (Keys { "anna", "boris" }));
    // Keys are compared as whole strings: clara is not below "c", while egor is longer than "e",
    // hence greater, and falls outside.
    EXPECT_EQ(Matching("orderBy=\"$key\"&startAt=\"c\"&endAt=\"e\""), (Keys { "clara", "dmitri" }));
    EXPECT_EQ(Matching("orderBy=\"$key\"&equalTo=\"egor\""), (Keys { "egor" }));

    // By value the order is true, 1, 5, 7, because booleans sort before numbers. The last two are
    // thus 5 and 7, startAt=2 leaves out both the boolean and the 1, and endAt=true leaves only
    // the boolean.
    Write("/scores.json", json::parse(R"({"10": 5, "9": 7, "a": 1, "b": true})"));
    EXPECT_EQ(Read("/scores.json?orderBy=\"$key\"&limitToFirst=2"), json::parse(R"({"9": 7, "10": 5})"));
    EXPECT_EQ(Read("/scores.json?orderBy=\"$value\"&limitToLast=2"), json::parse(R"({"9": 7, "10": 5})"));
    EXPECT_EQ(Read("/scores.json?orderBy=\"$value\"&startAt=2"), json::parse(R"({"9": 7, "10": 5})"));
    EXPECT_EQ(Read("/scores.json?orderBy=\"$value\"&endAt=true"), json::parse(R"({"b": true})"));
}

TEST_P(PlayersServerQueryTest, BadQueryParametersAreRefused)
{
    // One row per rule. Limits need an orderBy, must be positive whole numbers, and exclude each
    // other; equalTo excludes startAt. A bound has to be a plain JSON value, and under $key a
    // string. Shallow cannot be combined with ordering.
    const char* refused[] = {
        "limitToFirst=1",
        "orderBy=time",
        "orderBy=\"time\"&limitToFirst=1&limitToLast=1",
        "orderBy=\"time\"&limitToFirst=0",
        "orderBy=\"time\"&limitToFirst=-1",
        "orderBy=\"time\"&limitToFirst=abc",
        "orderBy=\"time\"&equalTo=1&startAt=0",
        "orderBy=\"time\"&startAt={}",
        "orderBy=\"time\"&startAt=bare",
        "orderBy=\"$key\"&startAt=1",
        "orderBy=\"$priority\"",
        "orderBy=\"a.b\"",
        "orderBy=\"time\"&shallow=true",
    };
    for (const char* query : refused) {
        TestResponse response = client->Get(std::string("/players.json?") + query);
        EXPECT_EQ(response.status, 400) << query;
        EXPECT_TRUE(response.Json().contains("error")) << query;
    }
    // Query parameters are refused on a write as well, and the table is untouched: anna's time is
    // still 10.
    EXPECT_EQ(client->Put("/players.json?orderBy=\"time\"", "1").status, 400);
    EXPECT_EQ(Read("/players/anna/time.json"), 10);
}

TEST_P(PlayersServerTest, BodiesOverTheLimitAreRefusedWith413)
{
    PlayersServerOptions options;
    options.maxBodyBytes = 1024;
    Start(options);
    // Serializing adds two quotes, so the bodies are 2002 and 1002 bytes, one on each side of the
    // 1024 limit.
    std::string large = json(std::string(2000, 'x')).dump();
    TestResponse refused = client->Put("/a.json", large);
    EXPECT_EQ(refused.status, 413);
    EXPECT_TRUE(refused.Json().contains("error"));
    std::string fits = json(std::string(1000, 'x')).dump();
    EXPECT_EQ(client->Put("/b.json", fits).status, 200);
    EXPECT_EQ(Read("/a.json"), nullptr);
}

TEST_P(PlayersServerTest, WritesSurviveARestart)
{
    Write("/players/abcd.json", ABCD);
    EXPECT_EQ(client->Patch("/players/abcd.json", R"({"likes": 3})").status, 200);
    // Start stops the server and opens the same database with a new one, so the values read below,
    // including the patched likes, can only come from the store.
    Start();
    json expected = ABCD;
    expected["likes"] = 3;
    EXPECT_EQ(Read("/players/abcd.json"), expected);
}

// With a secret configured, writes need it while reads without an auth value stay open.
TEST_P(PlayersServerTest, AuthSecretGuardsWritesOnlyAndNeverReachesTheLog)
{
    PlayersServerOptions options;
    options.authSecret = "s3cret-value";
    Start(options);
    EXPECT_EQ(client->Put("/players/abcd.json", ABCD.dump()).status, 401);
    EXPECT_EQ(client->Put("/players/abcd.json?auth=wrong", ABCD.dump()).status, 401);
    // One character short: a prefix of the secret must not be enough.
    EXPECT_EQ(client->Put("/players/abcd.json?auth=s3cret-valu", ABCD.dump()).status, 401);
    EXPECT_EQ(client->Delete("/players/abcd.json").status, 401);
    EXPECT_EQ(client->Post("/players.json", "1").status, 401);
    EXPECT_EQ(client->Put("/players/abcd.json?auth=s3cret-value", ABCD.dump()).status, 200);
    // %61 is the letter a, so this parameter is auth as well. It has to be accepted, and the
    // secret has to be hidden in the log in this spelling too.
    EXPECT_EQ(client->Patch("/players/abcd.json?print=silent&%61uth=s3cret-value", R"({"likes": 1})").status, 204);
    EXPECT_EQ(Read("/players/abcd/likes.json"), 1);
    // Any other auth value is a sign-in token that does not verify, refused even for a read.
    TestResponse notAToken = client->Get("/players/abcd.json?auth=whatever");
    EXPECT_EQ(notAToken.status, 401);
    EXPECT_EQ(notAToken.Json(), json::parse(R"({"error": "Could not parse auth token."})"));

    // The server stops before the lock is taken, because its log callback needs the same mutex.
    server->Stop();
    std::lock_guard lock(logMutex);
    ASSERT_FALSE(log.empty());
    bool redacted = false;
    for (const auto& line : log) {
        // The search is for the first part of the secret, so the shortened value sent above would
        // be noticed too. The flag proves that the parameter was masked in at least one line, not
        // merely left out of the log.
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        redacted = redacted || line.find("auth=***") != std::string::npos;
    }
    EXPECT_TRUE(redacted);
}

// The fixture's own setup sends no request, so the three calls here account for exactly three
// lines, in order.
TEST_P(PlayersServerTest, AccessLogHasOneLinePerRequestWithMethodPathStatusAndDuration)
{
    client->Put("/players/abcd.json", ABCD.dump());
    client->Get("/players/zzzz.json");
    client->Get("/bad%2F.json");
    server->Stop();
    std::lock_guard lock(logMutex);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find("PUT /players/abcd.json 200 "), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("GET /players/zzzz.json 200 "), std::string::npos) << log[1];
    // The path is logged as it was sent, with %2F still encoded, and a refused request gets its
    // line like any other.
    EXPECT_NE(log[2].find("GET /bad%2F.json 400 "), std::string::npos) << log[2];
    for (const auto& line : log) {
        EXPECT_EQ(line.rfind("127.0.0.1 ", 0), 0u) << line;
        EXPECT_EQ(line.substr(line.size() - 2), "ms") << line;
        // The word guid occurs only in the body of the PUT, so this shows that bodies are kept out
        // of the log.
        EXPECT_EQ(line.find("guid"), std::string::npos) << line;
    }
}

// A write whose Origin differs from the server's own is answered 403, while a read with the same
// header goes through. The matching origin includes the port, which is why it is built from the
// running server.
TEST_P(PlayersServerTest, CrossOriginBrowserWritesAreRefused)
{
    TestSupport::Headers foreign { { "Origin", "http://example.com" } };
    EXPECT_EQ(client->Post("/players.json", "1", foreign).status, 403);
    EXPECT_EQ(client->Get("/players.json", foreign).status, 200);
    TestSupport::Headers same { { "Origin", "http://127.0.0.1:" + std::to_string(server->Port()) } };
    EXPECT_EQ(client->Put("/a.json", "1", same).status, 200);
    EXPECT_EQ(Read("/players.json"), nullptr);
}

// Eight threads write 20 records each and also patch one shared record, so separate and
// overlapping locations are both under load. In the end there must be 8 * 20 = 160 players, and
// each thread's field must hold its last value, 19.
TEST_P(PlayersServerTest, ConcurrentClientsLoseNoWrite)
{
    constexpr int THREADS = 8;
    constexpr int WRITES = 20;
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    uint16_t port = server->Port();
    for (int t = 0; t < THREADS; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The other
        // captures are references, and the joins below keep them alive for long enough. Failures
        // are counted in an atomic and checked once, after the joins.
        threads.emplace_back([&, t] {
            TestHttpClient own(port);
            for (int i = 0; i < WRITES; ++i) {
                json record = ABCD;
                record["likes"] = i;
                std::string name = "p" + std::to_string(t) + "_" + std::to_string(i);
                if (own.Put("/players/" + name + ".json", record.dump()).status != 200)
                    ++failures;
                // Every thread also changes its own field of one shared record.
                if (own.Patch("/shared.json", json({ { "t" + std::to_string(t), i } }).dump()).status != 200)
                    ++failures;
                // Read while other threads write. The record may not exist yet, but an absent
                // location answers 200 as well.
                if (own.Get("/players/p0_0.json").status != 200)
                    ++failures;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    json players = Read("/players.json?shallow=true");
    EXPECT_EQ(players.size(), size_t(THREADS * WRITES));
    json shared = Read("/shared.json");
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(shared["t" + std::to_string(t)], WRITES - 1);

    // Every answered write was committed: all of them are there after a restart.
    Start();
    EXPECT_EQ(Read("/players.json?shallow=true"), players);
    EXPECT_EQ(Read("/shared.json"), shared);
}

// Repeated reads may be served from kept answers, so each write here must show in the answers for
// its location, those above it and those below it.
TEST_P(PlayersServerTest, ReadsAfterAWriteSeeItAtTheLocationItsAncestorsAndItsDescendants)
{
    Write("/players/abcd.json", ABCD);
    Write("/players/efgh.json", ABCD);
    // Each read twice, so that the second may come from what the first kept.
    auto readTwice = [&](std::string_view target) {
        json first = Read(target);
        EXPECT_EQ(Read(target), first) << target;
        return first;
    };
    const char* targets[] = { "/.json", "/players.json", "/players/abcd.json", "/players/abcd/likes.json", "/players/efgh.json",
        "/players.json?shallow=true", "/players.json?orderBy=%22likes%22&limitToLast=1", "/players/abcd.json?print=pretty" };
    // Reads each kind of answer before the first change: plain, shallow, ordered and pretty.
    // Without this there would be no earlier answers for the later writes to make outdated.
    for (const char* target : targets)
        readTwice(target);

    json changed = ABCD;
    changed["likes"] = 5;
    Write("/players/abcd.json", changed);
    EXPECT_EQ(readTwice("/players/abcd.json"), changed);
    EXPECT_EQ(readTwice("/players.json")["abcd"], changed);
    EXPECT_EQ(readTwice("/.json")["players"]["abcd"], changed);
    EXPECT_EQ(readTwice("/players/abcd/likes.json"), 5);
    // The sibling was not written and must still read as before.
    EXPECT_EQ(readTwice("/players/efgh.json"), ABCD);
    // Both records had 0 likes at first. Now abcd has 5, so the ordered answer has to pick it with
    // its new value.
    EXPECT_EQ(readTwice("/players.json?orderBy=%22likes%22&limitToLast=1"), json({ { "abcd", changed } }));
    EXPECT_EQ(json::parse(client->Get("/players/abcd.json?print=pretty").body), changed);

    // A write below a kept location, and one above it.
    Write("/players/abcd/likes.json", 7);
    EXPECT_EQ(readTwice("/players/abcd.json")["likes"], 7);
    EXPECT_EQ(readTwice("/players.json?shallow=true"), json({ { "abcd", true }, { "efgh", true } }));
    // The patch is sent to the parent but changes a field two levels down, so what was kept for
    // that field is outdated too.
    EXPECT_EQ(client->Patch("/players.json", R"({"abcd/name": "renamed"})").status, 200);
    EXPECT_EQ(readTwice("/players/abcd/name.json"), "renamed");
    // Deleting the table must also empty the answers for locations beneath it, which were read
    // just before.
    EXPECT_EQ(client->Delete("/players.json").status, 200);
    EXPECT_EQ(readTwice("/players/abcd/likes.json"), nullptr);
    EXPECT_EQ(readTwice("/players/efgh.json"), nullptr);

    // Tags of kept answers guard conditional writes as before.
    Write("/players/abcd.json", ABCD);
    TestSupport::Headers wantTag { { "X-Firebase-ETag", "true" } };
    std::string tag = client->Get("/players/abcd.json", wantTag).Header("etag");
    // Reading twice without a write in between must give the same tag, or an unchanged record
    // would fail its condition.
    EXPECT_EQ(client->Get("/players/abcd.json", wantTag).Header("etag"), tag);
    Write("/players/abcd.json", changed);
    TestResponse stale = client->Put("/players/abcd.json", ABCD.dump(), { { "if-match", tag } });
    EXPECT_EQ(stale.status, 412);
    EXPECT_EQ(stale.Json(), changed);
    TestResponse current = client->Get("/players/abcd.json", wantTag);
    // The tag in the 412 answer is the one a fresh read gives, and the next line uses it for a
    // write that succeeds.
    EXPECT_EQ(current.Header("etag"), stale.Header("etag"));
    EXPECT_EQ(client->Put("/players/abcd.json", ABCD.dump(), { { "if-match", current.Header("etag") } }).status, 200);
    EXPECT_EQ(Read("/players/abcd.json"), ABCD);
}

TEST_P(PlayersServerTest, ASecondServerOnTheSameFileIsRefused)
{
    // Exclusive use applies to the stores kept in a file, so the case has no meaning for
    // PostgreSQL.
    if (GetParam() == TestSupport::StoreKind::Postgres)
        GTEST_SKIP() << "several servers share a PostgreSQL database (PostgresServersTest)";
    PlayersServerOptions options;
    options.databaseFile = directory.File("players.db");
    auto second = PlayersServer::Start(options);
    // The start must fail with a message naming the file. The final PUT shows that the first
    // server keeps working after the refused attempt.
    ASSERT_FALSE(second.HasValue());
    EXPECT_EQ(second.GetError().message, options.databaseFile + " is in use by another players server");
    EXPECT_EQ(client->Put("/players/abcd.json", ABCD.dump()).status, 200);
}

TEST_P(PlayersServerTest, LargeTableAnswersOnePlayerAndATopList)
{
    // The time grows with the index, so the last three by time are players 1997 to 1999, with
    // 2995.5, 2997 and 2998.5. Multiples of 1.5 are exact in binary, so the values compare equal
    // after the round trip.
    json table = json::object();
    for (int i = 0; i < 2000; ++i) {
        std::string name = "player" + std::to_string(i);
        table[name] = { { "name", name }, { "guid", "g" }, { "likes", i % 7 }, { "time", double(i) * 1.5 } };
    }
    Write("/players.json", table);
    EXPECT_EQ(Read("/players/player1234.json"), table["player1234"]);
    json top = Read("/players.json?orderBy=\"time\"&limitToLast=3");
    EXPECT_EQ(top, json({ { "player1997", table["player1997"] }, { "player1998", table["player1998"] }, { "player1999", table["player1999"] } }));
    EXPECT_EQ(Read("/players.json"), table);
}

// TEST_P cases run only for the parameters given to their own fixture. The derived fixture does
// not inherit them and needs its own line, as would any further one.
KELVARA_INSTANTIATE_FOR_EVERY_STORE(PlayersServerTest);
KELVARA_INSTANTIATE_FOR_EVERY_STORE(PlayersServerQueryTest);

}
