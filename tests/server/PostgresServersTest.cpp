/*
 * Checks over HTTP that players servers sharing one PostgreSQL database show each other's writes
 * at once and keep every write they answered with 200. Each test begins with an emptied players
 * table. The two load tests run writer threads that note their answers in one mutex-guarded
 * ledger, take down a server or the database meanwhile, join the writers and then compare the
 * stored records with the ledger. A record is built from its key and one number, so the comparison
 * can rebuild the expected record from the stored likes alone.
 */
#include "server/PlayersServer.h"
#include "tests/server/PostgresServer.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/TestHttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>
#include <set>
#include <sys/wait.h>
#include <thread>

namespace Server {

using namespace std::chrono_literals;
using nlohmann::json;
using TestSupport::ServerProcess;
using TestSupport::TestHttpClient;
using TestSupport::TestResponse;

namespace {

// Everything follows from the key and likes, so a stored record mixed from two writes is noticed:
// likes 3 must come with time 0.75.
json Record(const std::string& key, int likes)
{
    // Quarters are exact in binary floating point, so time still compares equal after its trip
    // through JSON text and the database.
    return { { "name", key }, { "guid", std::string(36, 'g') }, { "likes", likes }, { "time", likes * 0.25 } };
}

// What writers had acknowledged, by key: each writer owns its keys, so the last acknowledged
// record of a key is the one that must be stored (or a later one of the same writer).
struct Acknowledged {
    // Guards the fields below while writers run. The final checks read them without it, which
    // holds only because the writers are joined first.
    std::mutex mutex;
    std::map<std::string, json> records;
    // Counts each 200, also for a key written before, so it can exceed the size of `records`.
    size_t writes = 0;
    std::multiset<int> statuses;
    // The body of the first answer of each status.
    std::map<int, std::string> bodies;

    // A write without a 200 leaves the key's earlier record in place. It may have been stored all
    // the same, with its answer lost, so the check accepts later records too.
    void Note(const TestResponse& response, const std::string& key, const json& record)
    {
        std::lock_guard lock(mutex);
        statuses.insert(response.status);
        bodies.emplace(response.status, response.body);
        if (response.status == 200) {
            records[key] = record;
            ++writes;
        }
    }
    size_t Count()
    {
        std::lock_guard lock(mutex);
        return writes;
    }
};

// Every acknowledged record is stored as written or as a later write of its writer left it.
void ExpectEveryAcknowledgedWrite(const json& players, const std::map<std::string, json>& acknowledged)
{
    // An empty table reads as null, so this also fails when nothing was stored.
    ASSERT_TRUE(players.is_object()) << players;
    for (const auto& [key, record] : acknowledged) {
        // Must come before the lookup: `players` is const, and operator[] on a const object may
        // not be given a missing key.
        ASSERT_TRUE(players.contains(key)) << key;
        const json& stored = players[key];
        ASSERT_TRUE(stored.is_object() && stored["likes"].is_number_integer()) << key << ": " << stored;
        // A writer's likes grow by 100 each time it returns to a key. With 205 acknowledged, a
        // stored 305 is a later write and passes, while 105 means that a write was lost.
        EXPECT_GE(stored["likes"], record["likes"]) << key;
        EXPECT_EQ(stored, Record(key, stored["likes"].get<int>())) << key;
    }
}

}

// Several players servers on one PostgreSQL database.
class PostgresServersTest : public ::testing::Test {
protected:
    // The skip returns before the null pointer is used, and GoogleTest then leaves out the test
    // body.
    void SetUp() override
    {
        std::string skipReason;
        postgres = TestSupport::PostgresServer::ForTest(skipReason);
        if (!postgres)
            GTEST_SKIP() << skipReason;
        // The database server is shared by the whole test process, so records of an earlier test
        // would otherwise still be there.
        ASSERT_TRUE(postgres->Reset());
    }

    // Each call starts a further server on the same database. A failure is recorded and gives
    // null, so callers assert on the result before they ask for its port.
    std::unique_ptr<PlayersServer> Start()
    {
        PlayersServerOptions options;
        options.databaseFile = postgres->Uri();
        auto started = PlayersServer::Start(options);
        // The message is evaluated only when the expectation fails, so GetError is not called on a
        // server that started.
        EXPECT_TRUE(started.HasValue()) << started.GetError().message;
        return started ? std::move(started.Value()) : nullptr;
    }

    // Borrowed from the process-wide instance; the fixture does not own it.
    TestSupport::PostgresServer* postgres = nullptr;
};

// No wait or retry stands between a put and the reads that follow it, so even a briefly stale
// answer of the second server fails.
TEST_F(PostgresServersTest, AWriteThroughOneIsReadThroughTheOtherAtOnce)
{
    auto first = Start();
    auto second = Start();
    ASSERT_TRUE(first && second);
    TestHttpClient one(first->Port());
    TestHttpClient other(second->Port());
    // Each round reads through the second server first, so that it keeps the answer that the
    // first server's write then makes stale.
    for (int i = 0; i < 50; ++i) {
        // In round 0 nothing is stored and the answer is null, which json() equals; round 1
        // expects the record with likes 0.
        EXPECT_EQ(other.Get("/players/abcd.json").Json(), i == 0 ? json() : Record("abcd", i - 1));
        EXPECT_EQ(other.Get("/players.json?shallow=true").Json(), i == 0 ? json() : json({ { "abcd", true } }));
        ASSERT_EQ(one.Put("/players/abcd.json", Record("abcd", i).dump()).status, 200);
        EXPECT_EQ(other.Get("/players/abcd.json").Json(), Record("abcd", i)) << i;
        // This path was not written itself, but from the second round on an answer for it from the
        // round before is stale as well.
        EXPECT_EQ(other.Get("/players/abcd/likes.json").Json(), i) << i;
    }
    ASSERT_EQ(other.Delete("/players.json").status, 200);
    EXPECT_EQ(one.Get("/players.json").body, "null");
}

// The second server handed out the tag, but the first one made it stale, so the second must
// compare with what is stored now and not with what it read last.
TEST_F(PostgresServersTest, AConditionalWriteWithAStaleTagOfTheOtherServerIsRefused)
{
    auto first = Start();
    auto second = Start();
    ASSERT_TRUE(first && second);
    TestHttpClient one(first->Port());
    TestHttpClient other(second->Port());
    TestSupport::Headers wantTag { { "X-Firebase-ETag", "true" } };
    ASSERT_EQ(one.Put("/players/abcd.json", Record("abcd", 1).dump()).status, 200);
    TestResponse read = other.Get("/players/abcd.json", wantTag);
    std::string tag = read.Header("etag");
    ASSERT_FALSE(tag.empty());

    ASSERT_EQ(one.Put("/players/abcd.json", Record("abcd", 2).dump()).status, 200);
    TestResponse stale = other.Put("/players/abcd.json", Record("abcd", 3).dump(), { { "if-match", tag } });
    EXPECT_EQ(stale.status, 412);
    // The refusal carries the current record, and its tag lets the client retry without another
    // read.
    EXPECT_EQ(stale.Json(), Record("abcd", 2));
    EXPECT_EQ(one.Get("/players/abcd.json").Json(), Record("abcd", 2));
    EXPECT_EQ(other.Put("/players/abcd.json", Record("abcd", 3).dump(), { { "if-match", stale.Header("etag") } }).status, 200);
    EXPECT_EQ(one.Get("/players/abcd.json").Json(), Record("abcd", 3));
}

// Likes starts at 0 and each success adds one, so 4 clients with 25 increments must end at 100.
// Two clients that both wrote 8 after reading 7 would leave the total short.
TEST_F(PostgresServersTest, ConditionalIncrementsThroughBothServersLoseNone)
{
    auto first = Start();
    auto second = Start();
    ASSERT_TRUE(first && second);
    ASSERT_EQ(TestHttpClient(first->Port()).Put("/players/abcd.json", Record("abcd", 0).dump()).status, 200);
    // Each client reads the record with its tag and writes it back one like higher, only if
    // nobody changed it meanwhile; on 412 it starts again from the answer's value and tag.
    constexpr int CLIENTS = 4;
    constexpr int INCREMENTS = 25;
    std::atomic<int> refused { 0 };
    std::vector<std::thread> clients;
    for (int c = 0; c < CLIENTS; ++c) {
        clients.emplace_back([&, c] {
            // Two clients use each server, so conflicts arise within one server as well as between
            // the two.
            TestHttpClient client(c % 2 ? second->Port() : first->Port());
            TestResponse current = client.Get("/players/abcd.json", { { "X-Firebase-ETag", "true" } });
            for (int done = 0; done < INCREMENTS;) {
                int likes = current.Json()["likes"].get<int>();
                TestResponse written = client.Put("/players/abcd.json", Record("abcd", likes + 1).dump(), { { "if-match", current.Header("etag") } });
                if (written.status == 200) {
                    ++done;
                    // The answer to a successful write holds the new value and its tag, which
                    // serve as the next turn's starting point.
                    current = written;
                } else if (written.status == 412) {
                    ++refused;
                    current = written;
                } else {
                    ADD_FAILURE() << written.status << " " << written.body;
                    return;
                }
            }
        });
    }
    for (auto& client : clients)
        client.join();
    // How many writes were refused depends on timing, so it is reported but not checked.
    EXPECT_EQ(TestHttpClient(second->Port()).Get("/players/abcd/likes.json").Json(), CLIENTS * INCREMENTS) << refused << " refused";
}

// The servers are child processes here because SIGKILL ends a whole process, which would otherwise
// be the test itself.
TEST_F(PostgresServersTest, KillingOneServerLosesNoAcknowledgedWrite)
{
    std::vector<std::unique_ptr<ServerProcess>> processes;
    std::vector<uint16_t> ports;
    for (int i = 0; i < 2; ++i) {
        processes.push_back(std::make_unique<ServerProcess>(std::vector<std::string> { "--port", "0", "--database", postgres->Uri(), "--rules", "open", "--quiet" }));
        auto port = processes.back()->WaitForPort();
        ASSERT_TRUE(port.has_value()) << processes.back()->Output();
        ports.push_back(*port);
    }
    // Four writers, two through each server, put whole records as fast as they can.
    constexpr int WRITERS = 4;
    Acknowledged acknowledged;
    std::atomic<bool> stop { false };
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w) {
        writers.emplace_back([&, w] {
            TestHttpClient client(ports[w % 2]);
            for (int i = 0; !stop && i < 20000; ++i) {
                // The writer's number keeps the keys of different writers apart. Within one writer
                // they repeat after 100 turns: w0_7 gets likes 7, then 107, then 207.
                std::string key = "w" + std::to_string(w) + "_" + std::to_string(i % 100);
                json record = Record(key, i);
                // Even turns write the record at its own path, odd ones merge it into its parent.
                // As keys repeat after 100 turns, a key sees only one of the two ways.
                auto response = i % 2 == 0 ? client.Put("/players/" + key + ".json", record.dump())
                                           : client.Patch("/players.json", json({ { key, record } }).dump());
                acknowledged.Note(response, key, record);
                // Writers of the killed server end here by themselves.
                if (response.status != 200)
                    return;
            }
        });
    }
    // Waits at most 5 seconds for 300 writes, so that the kill comes under load and a stuck server
    // does not hang the test.
    for (int waited = 0; waited < 500 && acknowledged.Count() < 300; ++waited)
        std::this_thread::sleep_for(10ms);
    processes[0]->Signal(SIGKILL);
    auto status = processes[0]->Wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status));
    // The other server goes on serving its writers.
    size_t atKill = acknowledged.Count();
    for (int waited = 0; waited < 500 && acknowledged.Count() < atKill + 100; ++waited)
        std::this_thread::sleep_for(10ms);
    stop = true;
    for (auto& writer : writers)
        writer.join();
    EXPECT_GE(acknowledged.Count(), atKill + 50) << "the second server's writers stopped with the first server";

    json players = TestHttpClient(ports[1]).Get("/players.json").Json();
    ExpectEveryAcknowledgedWrite(players, acknowledged.records);
}

TEST_F(PostgresServersTest, WhilePostgresRestartsRequestsGet503AndNothingAcknowledgedIsLost)
{
    auto server = Start();
    ASSERT_TRUE(server);
    constexpr int WRITERS = 4;
    Acknowledged acknowledged;
    std::atomic<bool> stop { false };
    std::atomic<int> afterRestart { 0 };
    std::atomic<bool> restarted { false };
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w) {
        writers.emplace_back([&, w] {
            TestHttpClient client(server->Port());
            for (int i = 0; !stop && i < 100000; ++i) {
                std::string key = "w" + std::to_string(w) + "_" + std::to_string(i % 100);
                json record = Record(key, i);
                auto response = client.Put("/players/" + key + ".json", record.dump());
                acknowledged.Note(response, key, record);
                // Successes before the flag is set are left out, so the count shows that writing
                // works again after the restart.
                if (response.status == 200 && restarted)
                    ++afterRestart;
                // Failures may come back quickly, and the pause keeps a writer from spending its
                // turns while the database is down.
                if (response.status != 200)
                    std::this_thread::sleep_for(5ms);
                // Reads must answer 200 or 503 too. They do not go through Note, which would take
                // a 200 for an acknowledged write.
                if (i % 10 == 0) {
                    TestResponse read = client.Get("/players/" + key + ".json");
                    std::lock_guard lock(acknowledged.mutex);
                    acknowledged.statuses.insert(read.status);
                    acknowledged.bodies.emplace(read.status, read.body);
                }
            }
        });
    }
    for (int waited = 0; waited < 500 && acknowledged.Count() < 200; ++waited)
        std::this_thread::sleep_for(10ms);
    // As after a crash: no checkpoint, the database recovers from its log at the next start.
    postgres->Stop(SIGQUIT);
    auto downSince = std::chrono::steady_clock::now();
    // Ends early after ten 503 answers. The lock is released on each turn, so writers can note
    // answers between two looks.
    while (std::chrono::steady_clock::now() - downSince < 300ms) {
        std::lock_guard lock(acknowledged.mutex);
        if (acknowledged.statuses.count(503) >= 10)
            break;
    }
    std::this_thread::sleep_for(100ms);
    std::string why;
    ASSERT_TRUE(postgres->Restart(why)) << why;
    restarted = true;
    for (int waited = 0; waited < 1000 && afterRestart < 100; ++waited)
        std::this_thread::sleep_for(10ms);
    stop = true;
    for (auto& writer : writers)
        writer.join();

    EXPECT_GE(afterRestart, 100) << "writes did not succeed again after the restart";
    std::set<int> kinds(acknowledged.statuses.begin(), acknowledged.statuses.end());
    // Both statuses must have occurred and no other one, so an outage that no request noticed
    // fails as well.
    EXPECT_EQ(kinds, (std::set<int> { 200, 503 })) << acknowledged.bodies[500];
    ExpectEveryAcknowledgedWrite(TestHttpClient(server->Port()).Get("/players.json").Json(), acknowledged.records);
}

}
