#include "bench/server/LoadClient.h"
#include "server/PlayersServer.h"
#include "server/rules/AccessRules.h"
#include "server/rules/RuleCache.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

using nlohmann::json;
using Server::Bench::LoadClient;

constexpr int SMALL_TABLE = 10000;
constexpr int LARGE_TABLE = 100000;

// Derives every value from i: Player(20) is player20 with 3 likes and time 25.1. The guid's last
// group keeps 12 digits for both table sizes.
json Player(int i)
{
    std::string name = "player" + std::to_string(i);
    return { { "name", name }, { "guid", "0f8fad5b-d9cb-469f-a165-" + std::to_string(100000000000 + i) }, { "likes", i % 17 }, { "time", i * 1.25 + 0.1 } };
}

enum class Setup {
    // 10,000 players at /players, every commit synced to disk.
    SmallTable,
    // The same with commits that survive a crash of the server but not of the machine.
    SmallTableNormalSync,
    // 100,000 players at /large.
    LargeTable,
    // SmallTable held to the players table's rules (loaded with the owner's secret).
    SmallTableRules,
};

// One server per setup, loaded once through the protocol itself on first use.
class BenchServer {
public:
    static BenchServer& Get(Setup setup)
    {
        if (setup == Setup::SmallTable) {
            static BenchServer server(Server::Durability::Full, "/players.json", SMALL_TABLE);
            return server;
        }
        if (setup == Setup::SmallTableNormalSync) {
            static BenchServer server(Server::Durability::Normal, "/players.json", SMALL_TABLE);
            return server;
        }
        if (setup == Setup::SmallTableRules) {
            static BenchServer server(Server::Durability::Full, "/players.json", SMALL_TABLE, Server::Rules::AccessRules::Players());
            return server;
        }
        static BenchServer server(Server::Durability::Full, "/large.json", LARGE_TABLE);
        return server;
    }

    uint16_t Port() const { return server->Port(); }

private:
    BenchServer(Server::Durability durability, const std::string& tablePath, int players, std::shared_ptr<const Server::Rules::AccessRules> rules = nullptr)
    {
        char pattern[] = "/tmp/kelvara-server-bench-XXXXXX";
        directory = mkdtemp(pattern);
        Server::PlayersServerOptions options;
        options.databaseFile = directory + "/players.db";
        options.maxBodyBytes = 64 * 1024 * 1024;
        options.durability = durability;
        // The table is loaded past the rules with the owner's secret; the loads are held to them.
        options.rules = rules;
        if (rules)
            options.authSecret = "bench-owner";
        server = std::move(Server::PlayersServer::Start(options).Value());
        json table = json::object();
        for (int i = 0; i < players; ++i)
            table["player" + std::to_string(i)] = Player(i);
        LoadClient client(server->Port());
        size_t bytes = 0;
        if (client.Send(LoadClient::Prepare("PUT", tablePath + (rules ? "?print=silent&auth=bench-owner" : "?print=silent"), table.dump()), bytes) != 204)
            std::abort();
    }

    ~BenchServer()
    {
        // The server's database lies in this directory, so the server goes first.
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    std::string directory;
    std::unique_ptr<Server::PlayersServer> server;
};

// Runs a fixed number of requests per thread on its own keep-alive connection, reporting the
// request rate, bytes received and the median and 99th-percentile latency.
template<typename MakeRequest>
void RunLoad(benchmark::State& state, Setup setup, MakeRequest makeRequest)
{
    LoadClient client(BenchServer::Get(setup).Port());
    std::vector<double> latencies;
    latencies.reserve(size_t(state.max_iterations));
    int64_t bytes = 0;
    int64_t failures = 0;
    // Thread 2 starts at 2000000, which keeps sequence numbers apart between threads; %
    // SMALL_TABLE still begins each thread at player0.
    int64_t sequence = state.thread_index() * 1000000;
    for (auto _ : state) {
        std::string request = makeRequest(sequence++);
        // Started after the request is built, so the percentiles leave out JSON work that the
        // benchmark's own time includes.
        auto start = std::chrono::steady_clock::now();
        size_t bodyBytes = 0;
        int status = client.Send(request, bodyBytes);
        latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (status != 200 && status != 204)
            ++failures;
        bytes += int64_t(bodyBytes);
    }
    std::sort(latencies.begin(), latencies.end());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
    // With 2000 sorted samples the two percentiles are entries 1000 and 1980; with 20, the 99th is
    // entry 19, the slowest. The printed value averages the threads' own percentiles, while
    // failures are summed.
    state.counters["p50_us"] = benchmark::Counter(latencies[latencies.size() / 2], benchmark::Counter::kAvgThreads);
    state.counters["p99_us"] = benchmark::Counter(latencies[latencies.size() * 99 / 100], benchmark::Counter::kAvgThreads);
    state.counters["failures"] = benchmark::Counter(double(failures), benchmark::Counter::kDefaults);
}

void GetOnePlayer(benchmark::State& state)
{
    RunLoad(state, Setup::SmallTable, [](int64_t i) {
        return LoadClient::Prepare("GET", "/players/player" + std::to_string(i % SMALL_TABLE) + ".json");
    });
}

void PutOnePlayer(benchmark::State& state, Setup setup)
{
    RunLoad(state, setup, [](int64_t i) {
        json record = Player(int(i % SMALL_TABLE));
        // Replaces i % 17 with the sequence number: sequence 1000005 writes player5 with 1000005
        // likes.
        record["likes"] = i;
        return LoadClient::Prepare("PUT", "/players/" + record["name"].get<std::string>() + ".json", record.dump());
    });
}

void PutOnePlayerFullSync(benchmark::State& state) { PutOnePlayer(state, Setup::SmallTable); }

void GetOnePlayerRules(benchmark::State& state)
{
    RunLoad(state, Setup::SmallTableRules, [](int64_t i) {
        return LoadClient::Prepare("GET", "/players/player" + std::to_string(i % SMALL_TABLE) + ".json");
    });
}

// Writes that the rules allow: each player gets one like more per pass over the table.
void PutOnePlayerRules(benchmark::State& state)
{
    RunLoad(state, Setup::SmallTableRules, [](int64_t i) {
        json record = Player(int(i % SMALL_TABLE));
        record["likes"] = record["likes"].get<int>() + 1 + int(i / SMALL_TABLE);
        return LoadClient::Prepare("PUT", "/players/" + record["name"].get<std::string>() + ".json", record.dump());
    });
}
void PutOnePlayerNormalSync(benchmark::State& state) { PutOnePlayer(state, Setup::SmallTableNormalSync); }

// Ten players from a training time on, a different time each request, so that the read cache
// does not answer it: open, every row of the table is scanned; held to the rules, which index
// "time", the query reads the index.
void PageFromTime(benchmark::State& state, Setup setup)
{
    RunLoad(state, setup, [](int64_t i) {
        return LoadClient::Prepare("GET", "/players.json?orderBy=%22time%22&limitToFirst=10&startAt=" + std::to_string(double(i % SMALL_TABLE) * 1.25));
    });
}

void PageFromTimeOpen(benchmark::State& state) { PageFromTime(state, Setup::SmallTable); }
void PageFromTimeRules(benchmark::State& state) { PageFromTime(state, Setup::SmallTableRules); }

// The players table's rules deciding one PUT of a whole record (one like more), alone: the
// rules' share of a PUT's time on the committing thread, without SQLite or HTTP.
void CheckRecordWrite(benchmark::State& state)
{
    auto rules = Server::Rules::AccessRules::Players();
    json stored = { { "players", { { "player7", Player(7) } } } };
    json record = Player(7);
    record["likes"] = record["likes"].get<int>() + 1;
    std::vector<Server::Rules::RuleUpdate> updates { { Server::DatabasePath::FromRelative("players/player7").Value(), record } };
    auto request = Server::Rules::RuleRequest::Anonymous();
    for (auto _ : state) {
        Server::Rules::RuleCache current([&stored](const Server::DatabasePath& path) -> Engine::Result<json> {
            return Server::Rules::RuleData::Below(stored, path.Keys(), 0);
        });
        if (!rules->CanWrite(updates, current, request))
            std::abort();
    }
    state.SetItemsProcessed(state.iterations());
}

void GetTable10k(benchmark::State& state)
{
    RunLoad(state, Setup::SmallTable, [](int64_t) { return LoadClient::Prepare("GET", "/players.json"); });
}

void GetOnePlayerOf100k(benchmark::State& state)
{
    RunLoad(state, Setup::LargeTable, [](int64_t i) {
        // 7919 shares no factor with 100000, so the walk jumps around the table and repeats no
        // player within 100000 requests: 1 gives player7919, 13 gives player2947.
        return LoadClient::Prepare("GET", "/large/player" + std::to_string((i * 7919) % LARGE_TABLE) + ".json");
    });
}

void PutOnePlayerOf100k(benchmark::State& state)
{
    RunLoad(state, Setup::LargeTable, [](int64_t i) {
        json record = Player(int((i * 7919) % LARGE_TABLE));
        record["likes"] = i;
        return LoadClient::Prepare("PUT", "/large/" + record["name"].get<std::string>() + ".json", record.dump());
    });
}

void TopTenOf100k(benchmark::State& state)
{
    RunLoad(state, Setup::LargeTable, [](int64_t) {
        // %22 is an encoded quote. Times grow with i, so the ten largest belong to player99990 to
        // player99999.
        return LoadClient::Prepare("GET", "/large.json?orderBy=%22time%22&limitToLast=10");
    });
}

}

BENCHMARK(GetOnePlayer)->Iterations(20000)->UseRealTime();
BENCHMARK(GetOnePlayer)->Iterations(5000)->Threads(4)->UseRealTime();
BENCHMARK(PutOnePlayerFullSync)->Iterations(2000)->UseRealTime();
BENCHMARK(PutOnePlayerFullSync)->Iterations(500)->Threads(4)->UseRealTime();
BENCHMARK(PutOnePlayerNormalSync)->Iterations(5000)->UseRealTime();
BENCHMARK(GetOnePlayerRules)->Iterations(20000)->UseRealTime();
BENCHMARK(GetOnePlayerRules)->Iterations(5000)->Threads(4)->UseRealTime();
BENCHMARK(PutOnePlayerRules)->Iterations(2000)->UseRealTime();
BENCHMARK(CheckRecordWrite);
BENCHMARK(PageFromTimeOpen)->Iterations(200)->UseRealTime();
BENCHMARK(PageFromTimeRules)->Iterations(2000)->UseRealTime();
BENCHMARK(GetTable10k)->Iterations(200)->UseRealTime();
BENCHMARK(GetTable10k)->Iterations(50)->Threads(4)->UseRealTime();
BENCHMARK(GetOnePlayerOf100k)->Iterations(20000)->UseRealTime();
BENCHMARK(PutOnePlayerOf100k)->Iterations(2000)->UseRealTime();
BENCHMARK(TopTenOf100k)->Iterations(20)->UseRealTime();

BENCHMARK_MAIN();
