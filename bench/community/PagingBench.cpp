#include "app/community/CommunityModule.h"
#include "PlayersPage.h"

#include "app/community/DatabaseManager.h"
#include "server/PlayersServer.h"
#include "server/rules/AccessRules.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace {

// The resident memory of this process now, in bytes.
double Resident()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE));
}

// The players server in this process, with the players table's rules (and so its index on
// training time), holding `players` records written in parts of 20,000.
struct ServedTable {
    std::filesystem::path folder;
    std::unique_ptr<Server::PlayersServer> server;

    explicit ServedTable(int players)
        : folder(std::filesystem::temp_directory_path() / ("kelvara-paging-bench-" + std::to_string(::getpid()) + "-" + std::to_string(players)))
    {
        std::filesystem::remove_all(folder);
        Server::PlayersServerOptions options;
        options.databaseFile = (folder / "players.db").string();
        options.durability = Server::Durability::Normal;
        options.rules = Server::Rules::AccessRules::Players();
        options.authSecret = "bench";
        options.maxBodyBytes = 1024 * 1024 * 1024;
        auto started = Server::PlayersServer::Start(options);
        if (!started)
            throw std::runtime_error(started.GetError().message);
        server = std::move(started.Value());
        CommunityModule::SetUp(server->BaseUrl());
        // One PUT of the whole table, past the rules with the secret.
        std::string text = "{";
        for (int i = 0; i < players; ++i) {
            UserData record("player" + std::to_string(i));
            record.time = float((i * 7919LL) % 1000003);
            if (i > 0)
                text += ',';
            text += nlohmann::json(record.name).dump() + ":" + record.ToJson().dump();
        }
        text += "}";
        auto settings = Engine::HttpClient::Shared().Settings();
        auto patient = settings;
        patient.totalTimeout = std::chrono::minutes(10);
        patient.maxResponseBytes = 1024 * 1024 * 1024;
        Engine::HttpClient::Shared().SetSettings(patient);
        PlayersPage waiter;
        long status = 0;
        std::string why;
        Engine::HttpClient::Shared()
            .Put(DatabaseManager::PlayersUrl("auth=bench"), std::move(text))
            .Then([&](const Engine::HttpResponse& r) {
                status = r.status;
                why = r.body;
            })
            .Catch([&](const Engine::HttpError& error) { why = error.message; });
        waiter.Settle();
        Engine::HttpClient::Shared().SetSettings(settings);
        if (status != 200)
            throw std::runtime_error("the table was not written: " + std::to_string(status) + " " + why);
    }
    ~ServedTable()
    {
        server->Stop();
        std::filesystem::remove_all(folder);
    }

    // One table per size for the whole run: writing a million players takes a while.
    static ServedTable& Of(int players)
    {
        static std::map<int, std::unique_ptr<ServedTable>> tables;
        auto& table = tables[players];
        if (!table)
            table = std::make_unique<ServedTable>(players);
        CommunityModule::SetUp(table->server->BaseUrl());
        return *table;
    }
};

// The first rows of a fresh page: the ordered query for the top page, its parse and the rows.
void BM_FirstPage(benchmark::State& state)
{
    ServedTable::Of(int(state.range(0)));
    double before = Resident();
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<PlayersPage>();
        state.ResumeTiming();
        page->list->LoadList();
        page->Settle();
        state.PauseTiming();
        rows = page->list->users.size();
        page.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["resident_growth_MB"] = (Resident() - before) / 1e6;
}
BENCHMARK(BM_FirstPage)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The next page after the first, as a scroll to the end asks for it.
void BM_NextPage(benchmark::State& state)
{
    ServedTable::Of(int(state.range(0)));
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<PlayersPage>();
        page->list->LoadList();
        page->Settle();
        state.ResumeTiming();
        page->list->LoadMore();
        page->Settle();
        state.PauseTiming();
        rows = page->list->users.size();
        page.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_NextPage)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(20);

// As the page read before it had pages: the whole table's GET and its parse and order.
void BM_WholeTable(benchmark::State& state)
{
    ServedTable::Of(int(state.range(0)));
    auto settings = Engine::HttpClient::Shared().Settings();
    auto wide = settings;
    wide.maxResponseBytes = 1024 * 1024 * 1024;
    wide.totalTimeout = std::chrono::minutes(1);
    Engine::HttpClient::Shared().SetSettings(wide);
    PlayersPage waiter;
    double before = Resident();
    std::size_t records = 0;
    for (auto _ : state) {
        std::string text;
        Engine::HttpClient::Shared().Get(DatabaseManager::PlayersUrl()).Then([&](const Engine::HttpResponse& r) { text = r.body; });
        waiter.Settle();
        auto parsed = NetworkController::ParseTable(text);
        records = parsed ? parsed->size() : 0;
        benchmark::DoNotOptimize(parsed);
    }
    Engine::HttpClient::Shared().SetSettings(settings);
    state.counters["records"] = double(records);
    state.counters["resident_growth_MB"] = (Resident() - before) / 1e6;
}
BENCHMARK(BM_WholeTable)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}

BENCHMARK_MAIN();
