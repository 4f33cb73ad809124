#include "server/PlayersServer.h"
#include "tests/server/TemporaryDirectory.h"
#include "tests/server/TestHttpClient.h"
#include "tests/server/TestStores.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace Server {

using TestSupport::TestHttpClient;

namespace {

constexpr size_t MIB = 1024 * 1024;

// An object of `count` members with short keys: little text, many tree nodes.
std::string Members(int count)
{
    std::string text = "{";
    for (int i = 0; i < count; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(1000000 + i) + "\":1";
    return text + "}";
}

// A string value of about `bytes` bytes: as much text as tree.
std::string Text(size_t bytes)
{
    return "\"" + std::string(bytes, 'x') + "\"";
}

}

// A server with 4 MiB for requests and kept answers: 1 MiB of read cache, 3 MiB for bodies and
// the trees parsed from them.
class PlayersServerMemoryTest : public ::testing::Test {
public:
    static PlayersServerOptions Options()
    {
        PlayersServerOptions options;
        options.cacheBytes = 1 * MIB;
        options.memoryLimitBytes = 4 * MIB;
        options.maxBodyBytes = 8 * MIB;
        // One event thread sees the connections in the order they were made.
        options.eventThreads = 1;
        return options;
    }

protected:
    void SetUp() override
    {
        PlayersServerOptions options = Options();
        options.databaseFile = directory.File("players.db");
        auto started = PlayersServer::Start(options);
        ASSERT_TRUE(started.HasValue()) << started.GetError().message;
        server = std::move(started.Value());
    }

    TestSupport::TemporaryDirectory directory;
    std::unique_ptr<PlayersServer> server;
};

TEST_F(PlayersServerMemoryTest, WritesThatCouldNeverFitGet413AndStoreNothing)
{
    struct Case {
        const char* what;
        std::string body;
        int status;
    } cases[] = {
        { "a body larger than the budget", Text(3 * MIB + MIB / 2), 413 },
        { "a small body whose tree is larger than the budget", Members(20000), 413 },
        { "a body and tree that fit", Members(2000), 200 },
    };
    TestHttpClient client(server->Port());
    for (const auto& c : cases) {
        auto written = client.Put("/data.json", c.body);
        EXPECT_EQ(written.status, c.status) << c.what << ": " << written.body.substr(0, 200);
        if (c.status != 200) {
            EXPECT_TRUE(written.Json().contains("error")) << c.what;
        }
        auto read = client.Get("/data.json?shallow=true");
        EXPECT_EQ(read.Json().is_null(), c.status != 200) << c.what;
    }
}

TEST_F(PlayersServerMemoryTest, WhileABodyHoldsTheBudgetWritesThatDoNotFitBesideItGet503)
{
    // A client announces 2.5 MiB and sends it slowly; its body's share is held from the head on
    // (the interim answer comes after the reservation).
    TestHttpClient holder(server->Port());
    size_t held = 2 * MIB + MIB / 2;
    ASSERT_TRUE(holder.SendRaw("PUT /held.json HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: " + std::to_string(held) + "\r\n\r\n"));
    auto interim = holder.ReadResponse();
    ASSERT_TRUE(interim.has_value());
    ASSERT_EQ(interim->status, 100);

    struct Case {
        const char* what;
        std::string body;
        int status;
    } cases[] = {
        { "a body that does not fit beside it", Text(MIB), 503 },
        { "a small body whose tree does not fit beside it", Members(3000), 503 },
        { "a write that fits beside it", Members(100), 200 },
    };
    TestHttpClient client(server->Port());
    for (const auto& c : cases) {
        auto written = client.Put("/data.json", c.body);
        EXPECT_EQ(written.status, c.status) << c.what << ": " << written.body.substr(0, 200);
    }

    // The slow body fitted, but the trees of a 2.5 MiB string never could. Once it is answered
    // its share is free for the write refused before.
    ASSERT_TRUE(holder.SendRaw(Text(held - 2)));
    auto answered = holder.ReadResponse();
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->status, 413);
    EXPECT_EQ(client.Put("/data.json", Members(3000)).status, 200);
}

// The same 3 MiB for requests, against each store, for reads: the answer's tree and text are
// held there while it is built and sent.
class PlayersServerReadMemoryTest : public ::testing::TestWithParam<TestSupport::StoreKind> {
protected:
    void SetUp() override
    {
        std::string skipReason;
        PlayersServerOptions options = PlayersServerMemoryTest::Options();
        options.databaseFile = TestSupport::TestDatabase(GetParam(), directory, skipReason);
        if (options.databaseFile.empty())
            GTEST_SKIP() << skipReason;
        auto started = PlayersServer::Start(options);
        ASSERT_TRUE(started.HasValue()) << started.GetError().message;
        server = std::move(started.Value());
        client = std::make_unique<TestHttpClient>(server->Port());
    }

    void TearDown() override
    {
        client.reset();
        server.reset();
    }

    // Fills `location` with `count` records of a name and a `textBytes` string, a few hundred
    // at a time so that each write fits in the budget.
    void Fill(const std::string& location, int count, size_t textBytes)
    {
        for (int first = 0; first < count; first += 200) {
            nlohmann::json batch = nlohmann::json::object();
            for (int i = first; i < std::min(count, first + 200); ++i)
                batch["r" + std::to_string(10000 + i)] = { { "name", "player" + std::to_string(i) }, { "note", std::string(textBytes, 'n') } };
            auto written = client->Patch(location + ".json", batch.dump());
            ASSERT_EQ(written.status, 200) << written.body.substr(0, 200);
        }
    }

    TestSupport::TemporaryDirectory directory;
    std::unique_ptr<PlayersServer> server;
    std::unique_ptr<TestHttpClient> client;
};

TEST_P(PlayersServerReadMemoryTest, AReadLargerThanTheBudgetGets400AndSmallerReadsOfItAreServed)
{
    // About 4 MiB of tree and text: more than the 3 MiB for requests.
    Fill("/big", 2000, 1000);
    auto whole = client->Get("/big.json");
    EXPECT_EQ(whole.status, 400);
    EXPECT_EQ(whole.body, R"({"error":"Data requested exceeds the maximum size that can be accessed with a single request."})");

    struct Case {
        const char* target;
        size_t members;
    } cases[] = {
        { "/big/r10007.json", 2 },
        { "/big.json?shallow=true", 2000 },
        { "/big.json?orderBy=%22$key%22&limitToFirst=3", 3 },
        { "/big.json?orderBy=%22name%22&equalTo=%22player5%22", 1 },
    };
    for (const auto& c : cases) {
        auto read = client->Get(c.target);
        ASSERT_EQ(read.status, 200) << c.target << ": " << read.body.substr(0, 200);
        EXPECT_EQ(read.Json().size(), c.members) << c.target;
    }
    EXPECT_EQ(client->Get("/big/r10007/name.json").Json(), "player7");
    EXPECT_EQ(client->Get("/big.json?print=silent").status, 400);
    EXPECT_EQ(client->Get("/big.json?orderBy=%22name%22").status, 400);
}

TEST_P(PlayersServerReadMemoryTest, AReadThatDoesNotFitBesideAHeldBodyGets503UntilTheBodyIsDone)
{
    // About 1.5 MiB of tree and text: it fits alone, not beside 2.5 MiB.
    Fill("/medium", 700, 1000);
    // The share of the last write of the fill is given back only after its answer has gone, so
    // the body may be turned away (503) for a moment after that answer arrives.
    size_t held = 2 * MIB + MIB / 2;
    std::unique_ptr<TestHttpClient> holding;
    for (int attempt = 0; attempt < 500 && !holding; ++attempt) {
        auto holder = std::make_unique<TestHttpClient>(server->Port());
        ASSERT_TRUE(holder->SendRaw("PUT /held.json HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: " + std::to_string(held) + "\r\n\r\n"));
        auto interim = holder->ReadResponse();
        ASSERT_TRUE(interim.has_value());
        if (interim->status == 100)
            holding = std::move(holder);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(holding) << "the body was never let in";
    TestHttpClient& holder = *holding;

    auto refused = client->Get("/medium.json");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.Header("retry-after"), "1");
    EXPECT_EQ(refused.Json(), nlohmann::json({ { "error", "Too many large requests at once; try again later." } }));
    // A read of one record costs the budget nothing.
    EXPECT_EQ(client->Get("/medium/r10003/name.json").Json(), "player3");

    ASSERT_TRUE(holder.SendRaw(Text(held - 2)));
    auto answered = holder.ReadResponse();
    ASSERT_TRUE(answered.has_value());
    // As above, the body's share may still be held for a moment after its answer.
    auto read = client->Get("/medium.json");
    for (int attempt = 0; attempt < 500 && read.status == 503; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        read = client->Get("/medium.json");
    }
    ASSERT_EQ(read.status, 200) << read.body.substr(0, 200);
    EXPECT_EQ(read.Json().size(), 700u);
    EXPECT_EQ(read.Json()["r10699"]["name"], "player699");
}

KELVARA_INSTANTIATE_FOR_EVERY_STORE(PlayersServerReadMemoryTest);

TEST(PlayersServerMemoryOptionsTest, AMemoryLimitNoLargerThanTheReadCacheIsRefused)
{
    TestSupport::TemporaryDirectory directory;
    PlayersServerOptions options;
    options.databaseFile = directory.File("players.db");
    options.cacheBytes = 4 * MIB;
    options.memoryLimitBytes = 4 * MIB;
    auto started = PlayersServer::Start(options);
    ASSERT_FALSE(started.HasValue());
    EXPECT_EQ(started.GetError().message, "the memory limit must be larger than the read cache (4194304 bytes)");
}

}
