/*
 * Signs tokens, sends them in the auth parameter to a server with access rules, and checks who may
 * read and write what, on each store. The cases of the main test run in order on one server, so
 * later reads see what earlier writes left. The server's access log is gathered under a mutex and
 * searched, once the server has stopped, for traces of the credentials.
 */
#include "server/AuthToken.h"
#include "server/PlayersServer.h"
#include "server/rules/AccessRules.h"
#include "tests/server/TemporaryDirectory.h"
#include "tests/server/TestHttpClient.h"
#include "tests/server/TestStores.h"

#include <gtest/gtest.h>

#include <ctime>
#include <mutex>

namespace Server {

using nlohmann::json;
using TestSupport::TestHttpClient;
using TestSupport::TestResponse;

namespace {

// Placed in request targets unescaped, so it must keep to characters that a query value can hold.
constexpr const char* SECRET = "sign-in-secret";
// Each user writes only its own record and every signed-in user reads them; the scores are read
// as short top lists only.
constexpr const char* RULES = R"j({"rules": {
    "users": {"$uid": {".read": "auth != null", ".write": "auth != null && auth.uid == $uid"}},
    "scores": {".indexOn": "time", ".read": "query.orderByChild == 'time' && query.limitToFirst <= 3"}
}})j";

std::string Token(const char* uid, bool admin = false, std::optional<int64_t> expiresIn = std::nullopt, const char* secret = SECRET)
{
    AuthToken::Claims claims;
    claims.data = { { "uid", uid } };
    // Lies 1000 seconds back, and `expiresIn` counts from there: 10 gives a token that expired 990
    // seconds ago, and only a value above 1000 gives one that is still valid.
    claims.issuedAt = int64_t(std::time(nullptr)) - 1000;
    if (expiresIn)
        claims.expires = claims.issuedAt + *expiresIn;
    claims.admin = admin;
    auto token = AuthToken::Make(claims, secret);
    EXPECT_TRUE(token.HasValue()) << token.GetError().message;
    // On failure the test is already marked as failed, and the empty string lets it go on without
    // reading a missing token.
    return token ? *token : std::string();
}

}

// Sign-in tokens over HTTP, against a server with rules that read auth and query, on each store.
class SignInTest : public TestSupport::EveryStoreTest {
protected:
    // The client goes before the server it talks to, and the server goes while the log that its
    // callback writes to still exists.
    void TearDown() override
    {
        client.reset();
        server.reset();
    }

    void Start(std::string secret)
    {
        PlayersServerOptions options;
        options.databaseFile = database;
        options.authSecret = std::move(secret);
        auto rules = Rules::AccessRules::Parse(RULES, "sign-in.rules.json");
        ASSERT_TRUE(rules.HasValue()) << rules.GetError().message;
        options.rules = *rules;
        // The callback locks because it can run on a thread other than the test's. It stores a
        // string of its own, not the view it is given.
        options.accessLog = [this](std::string_view line) {
            std::lock_guard lock(logMutex);
            log.emplace_back(line);
        };
        auto started = PlayersServer::Start(options);
        ASSERT_TRUE(started.HasValue()) << started.GetError().message;
        server = std::move(started.Value());
        client = std::make_unique<TestHttpClient>(server->Port());
    }

    // The mutex and the log are declared before the server because members are destroyed in
    // reverse order, so they outlive the callback's owner.
    std::mutex logMutex;
    std::vector<std::string> log;
    std::unique_ptr<PlayersServer> server;
    std::unique_ptr<TestHttpClient> client;
};

// Refused writes are checked twice: by their answer, and by the read of the whole tree at the end,
// where they must have left nothing.
TEST_P(SignInTest, ATokensUidWritesOnlyItsOwnRecordAndAdminsAndTheSecretWriteAnywhere)
{
    Start(SECRET);
    std::string alice = "?auth=" + Token("alice");
    const json notParsed = json::parse(R"({"error": "Could not parse auth token."})");
    const json denied = json::parse(R"({"error": "Permission denied"})");
    struct Case {
        const char* what;
        const char* method;
        std::string target;
        const char* body;
        int status;
        // Null where the body is not compared, as in the cases that succeed.
        json error;
    };
    // The rules let nobody write the scores, so the admin token and the secret have to fill them
    // before the top lists are read. A limit of 3 meets the rule and 4 does not.
    const Case cases[] = {
        { "a user writes its own record", "PUT", "/users/alice.json" + alice, R"({"name": "Alice"})", 200, nullptr },
        { "a user patches its own record", "PATCH", "/users/alice.json" + alice, R"({"level": 2})", 200, nullptr },
        { "a user does not write another's record", "PUT", "/users/bob.json" + alice, R"({"name": "Bob"})", 401, denied },
        { "a user does not write beside the records", "PUT", "/scores.json" + alice, "1", 401, denied },
        { "a request without a token does not write", "PUT", "/users/alice.json", "1", 401, denied },
        { "a user reads the records", "GET", "/users/alice.json" + alice, "", 200, nullptr },
        { "a request without a token does not read them", "GET", "/users/alice.json", "", 401, denied },
        { "an expired token", "PUT", "/users/alice.json?auth=" + Token("alice", false, 10), "1", 401, notParsed },
        { "a token of another secret", "PUT", "/users/alice.json?auth=" + Token("alice", false, std::nullopt, "another"), "1", 401, notParsed },
        { "a read with a token of another secret", "GET", "/users/alice.json?auth=" + Token("alice", false, std::nullopt, "another"), "", 401, notParsed },
        { "an auth value that is no token", "GET", "/users/alice.json?auth=wrong", "", 401, notParsed },
        { "an admin token writes past the rules", "PUT", "/scores.json?auth=" + Token("owner", true), R"({"a": {"time": 1}, "b": {"time": 2}})", 200, nullptr },
        { "the secret writes past the rules", "PUT", std::string("/scores/c.json?auth=") + SECRET, R"({"time": 3})", 200, nullptr },
        { "a short top list", "GET", "/scores.json?orderBy=%22time%22&limitToFirst=3", "", 200, nullptr },
        { "a longer top list", "GET", "/scores.json?orderBy=%22time%22&limitToFirst=4", "", 401, denied },
        { "a plain read of the scores", "GET", "/scores.json", "", 401, denied },
    };
    for (const auto& one : cases) {
        TestResponse response = client->Request(one.method, one.target, one.body);
        EXPECT_EQ(response.status, one.status) << one.what << ": " << response.body;
        if (!one.error.is_null()) {
            EXPECT_EQ(response.Json(), one.error) << one.what;
        }
    }
    // The patch must have added level beside name, bob must be absent, and the scores must be
    // objects, not the refused 1.
    EXPECT_EQ(client->Get(std::string("/.json?auth=") + SECRET).Json(),
        json::parse(R"({"users": {"alice": {"name": "Alice", "level": 2}}, "scores": {"a": {"time": 1}, "b": {"time": 2}, "c": {"time": 3}}})"));

    // Stopped first, so that no line is added while the log is counted and searched.
    server->Stop();
    std::lock_guard lock(logMutex);
    // One line for each case and one for the read of the whole tree.
    ASSERT_EQ(log.size(), std::size(cases) + 1);
    // The part after the token's last dot is its signature. It went out in several request
    // targets, as did the secret, and neither may show up in the log.
    std::string signature = alice.substr(alice.rfind('.') + 1);
    for (const auto& line : log) {
        EXPECT_EQ(line.find(signature), std::string::npos) << line;
        EXPECT_EQ(line.find(SECRET), std::string::npos) << line;
        EXPECT_EQ(line.find("eyJ"), std::string::npos) << line;
    }
}

// The two errors differ: a token, though properly signed, fails before the rules are asked, while
// a request without one reaches them and is denied.
TEST_P(SignInTest, WithoutASecretEveryTokenIsRefused)
{
    Start("");
    TestResponse response = client->Put("/users/alice.json?auth=" + Token("alice"), "1");
    EXPECT_EQ(response.status, 401);
    EXPECT_EQ(response.Json(), json::parse(R"({"error": "Could not parse auth token."})"));
    EXPECT_EQ(client->Get("/users/alice.json").Json(), json::parse(R"({"error": "Permission denied"})"));
}

// TEST_P bodies run only once they are instantiated, here with each store as the parameter.
KELVARA_INSTANTIATE_FOR_EVERY_STORE(SignInTest);

}
