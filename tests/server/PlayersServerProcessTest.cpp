#include "server/AuthToken.h"
#include "server/PlayersServer.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/TemporaryDirectory.h"
#include "tests/server/TestHttpClient.h"
#include "tests/server/TestStores.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/wait.h>
#include <thread>

namespace Server {

using namespace std::chrono_literals;
using nlohmann::json;
using TestSupport::ServerProcess;
using TestSupport::TestHttpClient;

// The kelvara-players-server executable, run as a child process, on each store.
class PlayersServerProcessTest : public TestSupport::EveryStoreTest {
protected:
    // With the rules open, as the tests of the protocol need; the default rules have tests of
    // their own.
    std::unique_ptr<ServerProcess> Launch(std::vector<std::string> arguments = {}, std::vector<std::string> environment = {})
    {
        arguments.insert(arguments.begin(), { "--port", "0", "--database", database, "--rules", "open" });
        return std::make_unique<ServerProcess>(arguments, environment);
    }
};

TEST_P(PlayersServerProcessTest, HelpDescribesTheOptions)
{
    ServerProcess process({ "--help" });
    auto status = process.Wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    for (const char* option : { "--host", "--port", "--db", "--max-body", "--auth-secret", "KELVARA_PLAYERS_SECRET", "--rules", "--memory-limit" })
        EXPECT_NE(process.Output().find(option), std::string::npos) << option;
}

TEST_P(PlayersServerProcessTest, BadOptionsExitWithOneLine)
{
    std::string database = directory.File("refused.db");
    std::string badRules = directory.File("bad.rules.json");
    std::ofstream(badRules) << "{\n  \"rules\": {\n    \".write\": \"now > nowt\"\n  }\n}\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
        std::vector<std::string> environment = {};
    } cases[] = {
        { { "--port", "70000" }, "--port must be a number from 0 to 65535" },
        { { "--frobnicate" }, "unknown option --frobnicate" },
        { { "--frobnicate", "3" }, "unknown option --frobnicate" },
        { { "--frobnicate=3" }, "unknown option --frobnicate" },
        { { "players.db" }, "unknown option players.db" },
        { { "--port", "0", "stray" }, "unknown option stray" },
        { { "--db" }, "--db needs a value" },
        { { "--port", "0", "--db", database, "--database", database }, "--db and --database name the same table; give one" },
        { { "--port", "0", "--database", "" }, "--database needs a postgresql:// URI or a file name" },
        { { "--quiet=yes" }, "--quiet takes no value" },
        // Values that would start a server other than the one asked for: a temporary database,
        // a table open to writes, a server that refuses every write.
        { { "--port", "0", "--db", "" }, "--db needs a file name" },
        { { "--port", "0", "--db=" }, "--db needs a file name" },
        { { "--port", "0", "--db", database, "--auth-secret", "" }, "--auth-secret must not be empty; leave it out for a table open to writes" },
        { { "--port", "0", "--db", database }, "KELVARA_PLAYERS_SECRET is empty; unset it for a table open to writes", { "KELVARA_PLAYERS_SECRET=" } },
        { { "--port", "0", "--db", database, "--max-body", "0" }, "--max-body must be a number of bytes from 1 to 4294967296" },
        { { "--port", "0", "--db", database, "--memory-limit", "4194303" }, "--memory-limit must be a number of bytes from 4194304 to 1099511627776" },
        { { "--port", "0", "--db", database, "--rules", "" }, "--rules needs a file name, or open" },
        { { "--port", "0", "--db", database, "--rules", directory.File("missing.json") }, "cannot read the rules file " + directory.File("missing.json") },
        { { "--port", "0", "--db", database, "--rules", badRules }, badRules + ":3:15: .write: column 7: unknown variable 'nowt'" },
    };
    for (const auto& c : cases) {
        ServerProcess process(c.arguments, c.environment);
        auto status = process.Wait();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << c.message;
        EXPECT_EQ(process.Output(), "kelvara-players-server: " + c.message + "; try --help\n");
    }
    EXPECT_FALSE(std::filesystem::exists(database)) << "a refused start opens no database";
}

TEST(PlayersServerTokenTest, TheTokenSubcommandMakesTokensThatVerifyWithTheirClaims)
{
    ServerProcess made({ "token", "--uid", "alice", "--claims", R"({"team": "blue", "level": 3})", "--expires-in", "3600" },
        { "KELVARA_PLAYERS_SECRET=env-secret" });
    auto status = made.Wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << made.Output();
    ASSERT_FALSE(made.Output().empty());
    std::string token = made.Output().substr(0, made.Output().size() - 1);
    EXPECT_EQ(made.Output().back(), '\n');
    double now = double(std::time(nullptr));
    auto verified = AuthToken::Verify(token, "env-secret", now);
    ASSERT_TRUE(verified.HasValue()) << verified.GetError().message << ": " << made.Output();
    EXPECT_FALSE(verified->admin);
    EXPECT_EQ(verified->auth, json::parse(R"({"uid": "alice", "team": "blue", "level": 3, "provider": "custom",
        "token": {"uid": "alice", "team": "blue", "level": 3}})"));
    EXPECT_FALSE(AuthToken::Verify(token, "env-secret", now + 3600 + 2 * AuthToken::LEEWAY_SECONDS).HasValue()) << "it expires";

    // --auth-secret wins over the environment, and --admin makes an admin token.
    ServerProcess admin({ "token", "--uid", "owner", "--admin", "--auth-secret", "flag-secret" }, { "KELVARA_PLAYERS_SECRET=env-secret" });
    ASSERT_TRUE(admin.Wait().has_value());
    auto adminToken = AuthToken::Verify(admin.Output().substr(0, admin.Output().size() - 1), "flag-secret", now);
    ASSERT_TRUE(adminToken.HasValue()) << admin.Output();
    EXPECT_TRUE(adminToken->admin);

    struct Case {
        std::vector<std::string> arguments;
        std::string message;
        std::vector<std::string> environment = { "KELVARA_PLAYERS_SECRET=env-secret" };
    } cases[] = {
        { { "token", "--uid", "alice" }, "no auth secret to sign with: set KELVARA_PLAYERS_SECRET or give --auth-secret", { "KELVARA_PLAYERS_SECRET=" } },
        { { "token" }, "--uid needs the user's id" },
        { { "token", "--uid", "" }, "--uid needs the user's id" },
        { { "token", "--uid", "alice", "--claims", "[1, 2]" }, "--claims must be a JSON object" },
        { { "token", "--uid", "alice", "--claims", "{\"team\":" }, "--claims must be a JSON object" },
        { { "token", "--uid", "alice", "--claims", R"({"uid": "bob"})" }, "--claims must not name uid; --uid gives it" },
        { { "token", "--uid", "alice", "--expires-in", "0" }, "--expires-in must be a positive number of seconds" },
        { { "token", "--uid", "alice", "--expires-in", "soon" }, "--expires-in must be a positive number of seconds" },
        { { "token", "--uid", "alice", "--port", "1" }, "unknown option --port" },
    };
    for (const auto& c : cases) {
        ServerProcess process(c.arguments, c.environment);
        auto refused = process.Wait();
        ASSERT_TRUE(refused.has_value());
        EXPECT_TRUE(WIFEXITED(*refused) && WEXITSTATUS(*refused) == 2) << c.message;
        EXPECT_EQ(process.Output(), "kelvara-players-server token: " + c.message + "; try --help\n");
    }
}

TEST_P(PlayersServerProcessTest, ThePlayersTableRulesAreTheDefault)
{
    ServerProcess process({ "--port", "0", "--database", database });
    auto port = process.WaitForPort();
    ASSERT_TRUE(port.has_value()) << process.Output();
    EXPECT_NE(process.Output().find("players table rules"), std::string::npos) << process.Output();
    TestHttpClient client(*port);
    EXPECT_EQ(client.Put("/players/abcd.json", R"({"name":"abcd","guid":"0f8fad5b-d9cb-469f-a165-70867728950e","likes":0,"time":0})").status, 200);
    EXPECT_EQ(client.Delete("/players/abcd.json").status, 401);
    EXPECT_EQ(client.Delete("/.json").status, 401);
    EXPECT_EQ(client.Put("/settings.json", "1").status, 401);
    EXPECT_EQ(client.Get("/players/abcd/likes.json").body, "0");
}

TEST_P(PlayersServerProcessTest, RulesComeFromAFileOrAreOpen)
{
    std::string rules = directory.File("readonly.rules.json");
    std::ofstream(rules) << R"j({"rules": {".read": true, "notes": {".write": "newData.isString()"}}})j";
    auto ruled = Launch({ "--rules", rules });
    auto port = ruled->WaitForPort();
    ASSERT_TRUE(port.has_value()) << ruled->Output();
    EXPECT_NE(ruled->Output().find("rules " + rules), std::string::npos) << ruled->Output();
    TestHttpClient client(*port);
    EXPECT_EQ(client.Put("/notes.json", "\"hello\"").status, 200);
    EXPECT_EQ(client.Put("/notes.json", "1").status, 401);
    EXPECT_EQ(client.Get("/.json").Json(), json({ { "notes", "hello" } }));
    ruled.reset();

    auto open = Launch();
    ASSERT_TRUE(open->WaitForPort().has_value()) << open->Output();
    EXPECT_NE(open->Output().find("rules open: every request allowed"), std::string::npos) << open->Output();
}

TEST_P(PlayersServerProcessTest, AFailedStartLeavesNoDatabaseBehind)
{
    auto running = Launch();
    auto port = running->WaitForPort();
    ASSERT_TRUE(port.has_value()) << running->Output();
    // 192.0.2.1 is a documentation address that no machine here owns.
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        { { "--port", std::to_string(*port) }, "cannot listen on 127.0.0.1:" + std::to_string(*port) },
        { { "--host", "192.0.2.1", "--port", "0" }, "cannot listen on 192.0.2.1:0" },
    };
    for (const auto& c : cases) {
        std::filesystem::path database = directory.Path() / "second" / "players.db";
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), { "--db", database.string() });
        ServerProcess process(arguments);
        auto status = process.Wait();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << process.Output();
        EXPECT_NE(process.Output().find(c.message), std::string::npos) << process.Output();
        EXPECT_FALSE(std::filesystem::exists(database.parent_path())) << c.message;
    }
}

TEST_P(PlayersServerProcessTest, SigtermStopsCleanlyAfterLoggingEveryRequestWithoutTheSecret)
{
    auto process = Launch({}, { "KELVARA_PLAYERS_SECRET=env-secret-42" });
    auto port = process->WaitForPort();
    ASSERT_TRUE(port.has_value()) << process->Output();
    TestHttpClient client(*port);
    EXPECT_EQ(client.Put("/players/abcd.json", R"({"name":"abcd"})").status, 401);
    EXPECT_EQ(client.Put("/players/abcd.json?auth=env-secret-42", R"({"name":"abcd"})").status, 200);
    EXPECT_EQ(client.Get("/players/abcd.json").Json(), json({ { "name", "abcd" } }));
    ASSERT_TRUE(process->WaitForLine("GET /players/abcd.json 200").has_value()) << process->Output();

    process->Signal(SIGTERM);
    auto status = process->Wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << process->Output();
    const std::string& output = process->Output();
    EXPECT_NE(output.find("PUT /players/abcd.json 401"), std::string::npos) << output;
    EXPECT_NE(output.find("PUT /players/abcd.json?auth=*** 200"), std::string::npos) << output;
    EXPECT_NE(output.find("stopped"), std::string::npos) << output;
    EXPECT_EQ(output.find("env-secret-42"), std::string::npos) << output;
    EXPECT_EQ(output.find("\"name\""), std::string::npos) << output;
}

TEST_P(PlayersServerProcessTest, SigintStopsWhileAClientHoldsAConnection)
{
    auto process = Launch();
    auto port = process->WaitForPort();
    ASSERT_TRUE(port.has_value());
    TestHttpClient client(*port);
    ASSERT_TRUE(client.SendRaw("GET /players.json HTTP/1.1\r\nHost: x\r\n"));
    std::this_thread::sleep_for(50ms);
    process->Signal(SIGINT);
    auto status = process->Wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << process->Output();
}

TEST_P(PlayersServerProcessTest, KillDuringWritesKeepsEveryAcknowledgedWrite)
{
    auto process = Launch();
    auto port = process->WaitForPort();
    ASSERT_TRUE(port.has_value()) << process->Output();

    // Writers put whole records as fast as they can; each remembers what was acknowledged.
    constexpr int WRITERS = 4;
    std::mutex mutex;
    std::map<std::string, json> acknowledged;
    std::atomic<bool> stop { false };
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w) {
        writers.emplace_back([&, w] {
            TestHttpClient client(*port);
            for (int i = 0; !stop; ++i) {
                std::string key = "w" + std::to_string(w) + "_" + std::to_string(i % 150);
                json record = { { "name", key }, { "guid", std::string(36, char('a' + w)) }, { "likes", i }, { "time", i * 0.25 } };
                auto response = i % 2 == 0 ? client.Put("/players/" + key + ".json", record.dump())
                                           : client.Patch("/players.json", json({ { key, record } }).dump());
                if (response.status != 200)
                    return;
                std::lock_guard lock(mutex);
                acknowledged[key] = record;
            }
        });
    }
    // Kill once a good number of writes went through, with more under way.
    for (int waited = 0; waited < 500; ++waited) {
        {
            std::lock_guard lock(mutex);
            if (acknowledged.size() >= 300)
                break;
        }
        std::this_thread::sleep_for(10ms);
    }
    process->Signal(SIGKILL);
    auto status = process->Wait();
    stop = true;
    for (auto& writer : writers)
        writer.join();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status));
    ASSERT_GE(acknowledged.size(), 100u);

    PlayersServerOptions options;
    options.databaseFile = database;
    auto restarted = PlayersServer::Start(options);
    ASSERT_TRUE(restarted.HasValue()) << restarted.GetError().message;
    TestHttpClient reader((*restarted)->Port());
    json players = reader.Get("/players.json").Json();
    ASSERT_TRUE(players.is_object());
    for (const auto& [key, record] : acknowledged) {
        ASSERT_TRUE(players.contains(key)) << key;
        // A later write to the same key may have landed too, but never half of a write.
        const json& stored = players[key];
        ASSERT_TRUE(stored.is_object() && stored["likes"].is_number_integer()) << key << ": " << stored;
        EXPECT_GE(stored["likes"], record["likes"]) << key;
        json whole = record;
        whole["likes"] = stored["likes"];
        whole["time"] = stored["likes"].get<int>() * 0.25;
        EXPECT_EQ(stored, whole) << key;
    }
    for (const auto& [key, stored] : players.items())
        EXPECT_EQ(stored.size(), 4u) << key << ": " << stored;
}

TEST_P(PlayersServerProcessTest, APasswordInTheDatabaseUriNeverReachesTheLog)
{
    if (GetParam() != TestSupport::StoreKind::Postgres)
        GTEST_SKIP() << "an SQLite file has no password";
    // The test server trusts every local connection, so the password is carried, not checked.
    std::string withPassword = "postgresql://kelvara:pa55-word-17@/postgres?host=" + database.substr(database.find("host=") + 5);
    withPassword = withPassword.substr(0, withPassword.find('&'));
    ServerProcess process({ "--port", "0", "--database", withPassword, "--rules", "open" });
    auto port = process.WaitForPort();
    ASSERT_TRUE(port.has_value()) << process.Output();
    TestHttpClient client(*port);
    EXPECT_EQ(client.Put("/notes.json", "1").status, 200);
    process.Signal(SIGTERM);
    ASSERT_TRUE(process.Wait().has_value());
    EXPECT_NE(process.Output().find("database postgresql://kelvara:***@/postgres?host="), std::string::npos) << process.Output();
    EXPECT_EQ(process.Output().find("pa55-word-17"), std::string::npos) << process.Output();
}

KELVARA_INSTANTIATE_FOR_EVERY_STORE(PlayersServerProcessTest);

}
