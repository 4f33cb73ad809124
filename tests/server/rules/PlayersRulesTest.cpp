/*
 * Sends real HTTP requests to a PlayersServer and checks which of them the rules from
 * AccessRules::Players let through. The fixture starts the server, seeds one record through those
 * same rules and keeps a client on its port. Requests without an auth parameter are judged by the
 * rules, while the owner's secret bypasses them, which is how the tests see what was really
 * stored. Requests within a test share one database, so an accepted write changes what the next
 * one is measured against.
 */
#include "server/PlayersServer.h"
#include "server/rules/AccessRules.h"
#include "tests/server/TemporaryDirectory.h"
#include "tests/server/TestHttpClient.h"
#include "tests/server/TestStores.h"

#include <gtest/gtest.h>

namespace Server {

using nlohmann::json;
using TestSupport::Headers;
using TestSupport::TestHttpClient;
using TestSupport::TestResponse;

namespace {

const char* GUID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const char* OTHER_GUID = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// Each inner pair starts with a string, so nlohmann builds an object and not an array of arrays.
// Its comparison treats 100 and 100.0 as equal, so the result can be compared with a parsed
// response.
json Record(std::string name, int likes, double time, std::string guid = GUID)
{
    return json { { "name", std::move(name) }, { "guid", std::move(guid) }, { "likes", likes }, { "time", time } };
}

}

// The players table's shipped rules, request by request, over HTTP against a server that
// holds one player, abcd, with 5 likes and 100 s of training, on each store.
class PlayersRulesTest : public TestSupport::EveryStoreTest {
protected:
    void SetUp() override
    {
        EveryStoreTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before a server is started.
        if (!IsSkipped())
            Start();
    }

    void Start()
    {
        client.reset();
        server.reset();
        PlayersServerOptions options;
        options.databaseFile = database;
        options.rules = Rules::AccessRules::Players();
        options.authSecret = "owner-secret";
        auto started = PlayersServer::Start(options);
        // A fatal assertion leaves only Start, but googletest then does not run the test body, so
        // no test meets a null client.
        ASSERT_TRUE(started.HasValue()) << started.GetError().message;
        server = std::move(started.Value());
        client = std::make_unique<TestHttpClient>(server->Port());
        if (client->Get("/players/abcd.json").Json().is_null()) {
            // The rules refuse a new record that has likes, so the seed takes two writes: create
            // it with 0, then raise it to 5, within the ten that one write may add.
            ASSERT_EQ(client->Put("/players/abcd.json", Record("abcd", 0, 100).dump()).status, 200);
            ASSERT_EQ(client->Put("/players/abcd/likes.json", "5").status, 200);
        }
    }

    void TearDown() override
    {
        // Resetting an empty pointer does nothing, so this also works after a skip or a failed
        // start.
        client.reset();
        server.reset();
    }

    // Reads past the rules, so it can return the root, which an ordinary read may not. The target
    // must have no query of its own, because one is appended here.
    json Stored(std::string_view target) { return client->Get(std::string(target) + "?auth=owner-secret").Json(); }

    std::unique_ptr<PlayersServer> server;
    std::unique_ptr<TestHttpClient> client;
};

struct Request {
    const char* what;
    const char* method;
    const char* target;
    // Owns its text because many rows pass a temporary from dump(); the other strings are
    // literals.
    std::string body;
    int status;
};

TEST_P(PlayersRulesTest, AllowsWhatTheApplicationWrites)
{
    // The rows depend on their order. Likes of abcd go 5, 6, 16, 20, 21, 22 and its time 100,
    // 160.5, 200, 201; the step from 6 to 16 is the largest that one write may make. The last row
    // also needs the efgh created by the first. The percent-encoded key decodes to the name in its
    // record, as the rules want the two to be equal.
    const Request allowed[] = {
        { "a new record with no likes", "PUT", "/players/efgh.json", Record("efgh", 0, 0).dump(), 200 },
        { "a new record with training time", "PUT", "/players/ijkl.json", Record("ijkl", 0, 12.300000190734863).dump(), 200 },
        { "a name in another script", "PUT", "/players/%D0%91%D0%BE%D1%80%D0%B8%D1%81.json", Record("Борис", 0, 0).dump(), 200 },
        { "one like more", "PUT", "/players/abcd.json", Record("abcd", 6, 100).dump(), 200 },
        { "ten likes more in one write", "PUT", "/players/abcd.json", Record("abcd", 16, 100).dump(), 200 },
        { "more training time", "PUT", "/players/abcd.json", Record("abcd", 16, 160.5).dump(), 200 },
        { "the record unchanged", "PUT", "/players/abcd.json", Record("abcd", 16, 160.5).dump(), 200 },
        { "likes alone", "PUT", "/players/abcd/likes.json", "20", 200 },
        { "time alone", "PUT", "/players/abcd/time.json", "200", 200 },
        { "likes and time patched", "PATCH", "/players/abcd.json", R"({"likes": 21, "time": 201})", 200 },
        { "a multi-path update inside the table", "PATCH", "/players.json", R"({"abcd/likes": 22, "efgh/time": 5})", 200 },
    };
    for (const auto& one : allowed) {
        TestResponse response = client->Request(one.method, one.target, one.body);
        EXPECT_EQ(response.status, one.status) << one.what << ": " << response.body;
    }
    EXPECT_EQ(Stored("/players/abcd.json"), Record("abcd", 22, 201));
    EXPECT_EQ(Stored("/players/efgh.json"), Record("efgh", 0, 5));
}

TEST_P(PlayersRulesTest, AllowsReadingThePlayersOnly)
{
    EXPECT_EQ(client->Get("/players.json").status, 200);
    EXPECT_EQ(client->Get("/players/abcd.json").Json(), Record("abcd", 5, 100));
    EXPECT_EQ(client->Get("/players/abcd/likes.json").body, "5");
    EXPECT_EQ(client->Get("/players.json?shallow=true").status, 200);
    EXPECT_EQ(client->Get("/players.json?orderBy=%22time%22&limitToLast=5").status, 200);
    EXPECT_EQ(client->Get("/players.json?orderBy=%22likes%22&limitToLast=5").status, 200);
    EXPECT_EQ(client->Get("/players.json?orderBy=%22$key%22&limitToFirst=5").status, 200);

    // Read access granted at /players does not reach up to its parent, so the root is refused
    // although the table below it is readable.
    TestResponse root = client->Get("/.json");
    EXPECT_EQ(root.status, 401);
    EXPECT_EQ(root.Json(), json::parse(R"({"error": "Permission denied"})"));
    EXPECT_EQ(client->Get("/settings.json").status, 401);
    // The table may be read, so this is 400 and not 401: only the ordering by a member without an
    // index is turned down.
    TestResponse unindexed = client->Get("/players.json?orderBy=%22name%22");
    EXPECT_EQ(unindexed.status, 400);
    EXPECT_EQ(unindexed.Json()["error"], R"(Index not defined, add ".indexOn": "name", for path "/players", to the rules)");
}

TEST_P(PlayersRulesTest, RefusesEveryOtherWriteAndStoresNothing)
{
    // Valid as a new record but for the extra member, so nothing else can cause the refusal.
    json other = Record("efgh", 0, 0);
    other["colour"] = "red";
    // Nothing here is stored, so every row is judged against the seed of 5 likes and 100 s.
    // Sixteen likes are therefore eleven more and refused, though the same body passes from 6. The
    // last row pairs a valid like with a time that falls from 100 to 1, and the bad path must sink
    // both.
    const Request refused[] = {
        // Creating a record.
        { "a new record with likes", "PUT", "/players/efgh.json", Record("efgh", 1, 0).dump(), 401 },
        { "a new record with negative time", "PUT", "/players/efgh.json", Record("efgh", 0, -1).dump(), 401 },
        { "a name other than the key", "PUT", "/players/efgh.json", Record("abcd", 0, 0).dump(), 401 },
        { "a short guid", "PUT", "/players/efgh.json", Record("efgh", 0, 0, "0f8fad5b-d9cb-469f-a165-70867728950").dump(), 401 },
        { "a guid that is no string", "PUT", "/players/efgh.json", R"({"name": "efgh", "guid": 5, "likes": 0, "time": 0})", 401 },
        { "a record without time", "PUT", "/players/efgh.json", R"({"name": "efgh", "guid": "0f8fad5b-d9cb-469f-a165-70867728950e", "likes": 0})", 401 },
        { "a record with a member of its own", "PUT", "/players/efgh.json", other.dump(), 401 },
        { "likes that are no number", "PUT", "/players/efgh.json", R"({"name": "efgh", "guid": "0f8fad5b-d9cb-469f-a165-70867728950e", "likes": "many", "time": 0})", 401 },
        { "a record that is no object", "PUT", "/players/efgh.json", "5", 401 },
        { "a record under a generated key", "POST", "/players.json", Record("efgh", 0, 0).dump(), 401 },
        // Taking over a record.
        { "a new record over a taken key", "PUT", "/players/abcd.json", Record("abcd", 0, 0, OTHER_GUID).dump(), 401 },
        { "another guid", "PUT", "/players/abcd/guid.json", json(OTHER_GUID).dump(), 401 },
        { "another name", "PATCH", "/players/abcd.json", R"({"name": "efgh"})", 401 },
        // Likes and time.
        { "eleven likes more in one write", "PUT", "/players/abcd.json", Record("abcd", 16, 100).dump(), 401 },
        { "fewer likes", "PUT", "/players/abcd/likes.json", "4", 401 },
        { "likes that are no number", "PUT", "/players/abcd/likes.json", "\"6\"", 401 },
        { "less training time", "PUT", "/players/abcd.json", Record("abcd", 5, 99).dump(), 401 },
        // Removing.
        { "deleting a record", "DELETE", "/players/abcd.json", "", 401 },
        { "writing null over a record", "PUT", "/players/abcd.json", "null", 401 },
        { "removing a member", "PUT", "/players/abcd/likes.json", "null", 401 },
        { "removing a member in a patch", "PATCH", "/players/abcd.json", R"({"time": null})", 401 },
        { "deleting the table", "DELETE", "/players.json", "", 401 },
        { "deleting everything", "DELETE", "/.json", "", 401 },
        { "replacing the table", "PUT", "/players.json", R"({"efgh": {"name": "efgh", "guid": "0f8fad5b-d9cb-469f-a165-70867728950e", "likes": 0, "time": 0}})", 401 },
        // Outside the table.
        { "a location beside the table", "PUT", "/settings.json", "1", 401 },
        { "a push beside the table", "POST", "/messages.json", R"({"text": "hello"})", 401 },
        { "a multi-path update reaching outside the table", "PATCH", "/.json", R"({"players/abcd/likes": 6, "settings/open": true})", 401 },
        { "a multi-path update with one bad path", "PATCH", "/players.json", R"({"abcd/likes": 6, "abcd/time": 1})", 401 },
    };
    for (const auto& one : refused) {
        TestResponse response = client->Request(one.method, one.target, one.body);
        EXPECT_EQ(response.status, one.status) << one.what << ": " << response.body;
        if (one.status == 401) {
            EXPECT_EQ(response.Json(), json::parse(R"({"error": "Permission denied"})")) << one.what;
        }
    }
    // Reading the whole tree also shows that no refused write left anything beside the table or
    // applied half of an update.
    EXPECT_EQ(Stored("/.json"), json::parse(R"({"players": {"abcd": {"name": "abcd", "guid": "0f8fad5b-d9cb-469f-a165-70867728950e", "likes": 5, "time": 100}}})"));
}

TEST_P(PlayersRulesTest, AConditionalCreateOfATakenKeyLearnsThatItIsTaken)
{
    // The null_etag value makes the write conditional on nothing being stored at the key.
    Headers create { { "if-match", "null_etag" } };
    // Without the header this body gets 401 from the rules. With it the failed condition is
    // reported instead, along with the record that holds the key.
    TestResponse taken = client->Put("/players/abcd.json", Record("abcd", 0, 0, OTHER_GUID).dump(), create);
    EXPECT_EQ(taken.status, 412);
    EXPECT_EQ(taken.Json(), Record("abcd", 5, 100));
    TestResponse free = client->Put("/players/efgh.json", Record("efgh", 0, 0).dump(), create);
    EXPECT_EQ(free.status, 200) << free.body;
}

TEST_P(PlayersRulesTest, AConditionalLikeWithinTheBoundLands)
{
    TestResponse read = client->Get("/players/abcd.json", { { "X-Firebase-ETag", "true" } });
    ASSERT_TRUE(read.HasHeader("etag"));
    // Three likes more, from 5 to 8, and the etag still matches because nothing was written since
    // the read.
    TestResponse like = client->Put("/players/abcd.json", Record("abcd", 8, 100).dump(), { { "if-match", read.Header("etag") } });
    EXPECT_EQ(like.status, 200) << like.body;
}

TEST_P(PlayersRulesTest, TheOwnersSecretIsAboveTheRules)
{
    EXPECT_EQ(client->Delete("/players/abcd.json?auth=owner-secret").status, 200);
    EXPECT_EQ(client->Put("/settings.json?auth=owner-secret", "1").status, 200);
    // Deleting the only player leaves no empty players object behind.
    EXPECT_EQ(client->Get("/.json?auth=owner-secret").Json(), json::parse(R"({"settings": 1})"));
    EXPECT_EQ(client->Get("/.json?auth=wrong").status, 401);
}

// The TEST_P bodies above run only through this instantiation, once for each store.
KELVARA_INSTANTIATE_FOR_EVERY_STORE(PlayersRulesTest);

}
