#include "app/community/CommunityModule.h"
#include "PlayersPage.h"

#include "app/community/DatabaseManager.h"
#include "engine/ui/EventSystem.h"
#include "server/PlayersServer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace {

void BM_ParseAndOrder(benchmark::State& state)
{
    std::string text = PlayersPage::TableText();
    for (auto _ : state) {
        auto records = NetworkController::ParseTable(text);
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(BM_ParseAndOrder)->Unit(benchmark::kMillisecond);

// Replacing every row: the old rows are destroyed at the end of the next frame, outside the timing.
void BM_BuildRows(benchmark::State& state)
{
    auto records = *NetworkController::ParseTable(PlayersPage::TableText());
    PlayersPage page;
    for (auto _ : state) {
        page.list->InitializationOfList(records);
        state.PauseTiming();
        page.loop.Step(0.016f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildRows)->Unit(benchmark::kMillisecond);

// Replacing every row with the frame that frees the old ones.
void BM_ReplaceRows(benchmark::State& state)
{
    auto records = *NetworkController::ParseTable(PlayersPage::TableText());
    PlayersPage page;
    page.list->InitializationOfList(records);
    page.loop.Step(0.016f);
    for (auto _ : state) {
        page.list->InitializationOfList(records);
        page.loop.Step(0.016f);
    }
}
BENCHMARK(BM_ReplaceRows)->Unit(benchmark::kMillisecond);

// The players server in this process holding the 10,000-player table, and the page.
struct ServedPage {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kelvara-players-bench-" + std::to_string(::getpid()));
    std::unique_ptr<Server::PlayersServer> server;
    PlayersPage page;

    ServedPage()
    {
        std::filesystem::remove_all(folder);
        Server::PlayersServerOptions options;
        options.databaseFile = (folder / "players.db").string();
        options.durability = Server::Durability::Normal;
        auto started = Server::PlayersServer::Start(options);
        if (!started)
            throw std::runtime_error(started.GetError().message);
        server = std::move(started.Value());
        CommunityModule::SetUp(server->BaseUrl());
        bool written = false;
        Engine::HttpClient::Shared().Put(DatabaseManager::PlayersUrl(), PlayersPage::TableText()).Then([&](const Engine::HttpResponse& r) { written = r.IsSuccess(); });
        page.Settle();
        if (!written)
            throw std::runtime_error("the table was not written");
    }
    ~ServedPage()
    {
        server->Stop();
        std::filesystem::remove_all(folder);
    }
};

// The GET alone: the server's answer and its transfer, nothing parsed.
void BM_GetTable(benchmark::State& state)
{
    ServedPage served;
    std::size_t bytes = 0;
    for (auto _ : state) {
        Engine::HttpClient::Shared().Get(DatabaseManager::PlayersUrl()).Then([&](const Engine::HttpResponse& r) { bytes = r.body.size(); });
        served.page.Settle();
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_GetTable)->Unit(benchmark::kMillisecond);

// The first load of a fresh page: GET from the players server in this process, parse, order and
// build the rows, with the page's frames running while it waits; no old rows to remove.
void BM_FirstLoadFromServer(benchmark::State& state)
{
    ServedPage served;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<PlayersPage>();
        state.ResumeTiming();
        page->list->LoadList();
        page->Settle();
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLoadFromServer)->Unit(benchmark::kMillisecond);

// The whole load as the page does it on a refresh: as above, and the rows of the last load are
// removed at the end of the frame that builds the new ones.
void BM_LoadFromServer(benchmark::State& state)
{
    ServedPage served;
    PlayersPage& page = served.page;
    long long frames = 0;
    for (auto _ : state) {
        long long before = page.loop.FrameCount();
        page.list->LoadList();
        page.Settle();
        frames += page.loop.FrameCount() - before;
    }
    state.counters["rows"] = double(page.list->users.size());
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadFromServer)->Unit(benchmark::kMillisecond);

// The scene's own step of the page holding 10,000 rows: starts, updates, frame services, routines.
void BM_FrameWithRows(benchmark::State& state)
{
    auto records = *NetworkController::ParseTable(PlayersPage::TableText());
    PlayersPage page;
    page.list->InitializationOfList(records);
    page.loop.Step(0.016f);
    for (auto _ : state)
        page.scene.Step(0.016f);
}
BENCHMARK(BM_FrameWithRows)->Unit(benchmark::kMicrosecond);

// A whole frame of the application's loop with 10,000 rows: the scene's step and the layouts
// (drawing not included).
void BM_FrameLoopWithRows(benchmark::State& state)
{
    auto records = *NetworkController::ParseTable(PlayersPage::TableText());
    PlayersPage page;
    page.list->InitializationOfList(records);
    page.loop.Step(0.016f);
    for (auto _ : state)
        page.loop.Step(0.016f);
}
BENCHMARK(BM_FrameLoopWithRows)->Unit(benchmark::kMicrosecond);

// What a pointer press looks up: the widget under a point inside the list, scrolled half way.
void BM_RaycastRows(benchmark::State& state)
{
    auto records = *NetworkController::ParseTable(PlayersPage::TableText());
    PlayersPage page;
    page.list->InitializationOfList(records);
    page.loop.Step(0.016f);
    page.scroll->SetNormalizedPosition({ 0, 0.5f });
    page.loop.Step(0.016f);
    for (auto _ : state)
        benchmark::DoNotOptimize(Engine::EventSystem::Raycast(page.scene, { 540, 960 }));
}
BENCHMARK(BM_RaycastRows)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
