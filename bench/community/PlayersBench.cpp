#include "app/community/CommunityModule.h"
#include "app/community/DatabaseManager.h"
#include "app/community/NetworkController.h"
#include "app/community/PlayersClient.h"
#include "app/community/UserItem.h"
#include "app/i18n/I18nModule.h"
#include "app/shell/ShellModule.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/HttpClient.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "server/PlayersServer.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr int PLAYERS = 10'000;

std::string TableText()
{
    nlohmann::ordered_json table = nlohmann::ordered_json::object();
    for (int i = 0; i < PLAYERS; ++i) {
        UserData record("player" + std::to_string(i));
        record.likes = i % 50;
        record.time = float((i * 7919) % 100000);
        table[record.name] = record.ToJson();
    }
    return table.dump();
}

// A players page built in code: a scroll view over a vertical layout, and the row template.
struct Page {
    Engine::Scene scene;
    NetworkController* list = nullptr;

    Page()
    {
        static bool registered = [] {
            Engine::RegisterEngineTypes();
            I18nModule::RegisterTypes();
            ShellModule::RegisterTypes();
            CommunityModule::RegisterTypes();
            return true;
        }();
        (void)registered;
        scene.AddFrameService([](float) { Engine::HttpClient::Shared().Poll(); });
        auto& page = scene.CreateObject("PlayersPage");
        list = &page.AddComponent<NetworkController>();
        auto& scroll = page.AddChild("Scroll").AddComponent<Engine::ScrollView>();
        auto& content = scroll.Object().AddChild("Players");
        auto& layout = content.AddComponent<Engine::VerticalLayoutGroup>();
        layout.fitContent = true;
        scroll.content = &content.transform;
        list->rect = &scroll;
        auto& row = page.AddChild("Row");
        row.SetTemplate(true);
        row.transform.offsetMax = { 0, 170 };
        row.transform.anchorMax = { 1, 0 };
        auto& item = row.AddComponent<Model::UserItem>();
        item.mainCircle = &row.AddChild("Initials").AddComponent<Engine::Image>();
        item.mainTextLogo = &row.Find("Initials")->AddComponent<Engine::Text>();
        item.fullUserName = &row.AddChild("Name").AddComponent<Engine::Text>();
        item.descriptionText = &row.AddChild("Description").AddComponent<Engine::RichText>();
        list->item = &item;
        scene.Step(0.016f);
    }

    void Settle()
    {
        auto& http = Engine::HttpClient::Shared();
        while (http.PendingCount() > 0) {
            http.WaitForCompletion(5ms);
            scene.Step(0.016f);
        }
    }
};

void BM_ParseAndOrder(benchmark::State& state)
{
    std::string text = TableText();
    for (auto _ : state) {
        auto records = NetworkController::ParseTable(text);
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(BM_ParseAndOrder)->Unit(benchmark::kMillisecond);

void BM_BuildRows(benchmark::State& state)
{
    auto records = *NetworkController::ParseTable(TableText());
    Page page;
    for (auto _ : state) {
        page.list->InitializationOfList(records);
        state.PauseTiming();
        page.scene.Step(0.016f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildRows)->Unit(benchmark::kMillisecond);

// The whole load as the page does it: GET from the players server in this process, parse, order,
// build the rows.
void BM_LoadFromServer(benchmark::State& state)
{
    auto folder = std::filesystem::temp_directory_path() / ("kelvara-players-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    Server::PlayersServerOptions options;
    options.databaseFile = (folder / "players.db").string();
    options.durability = Server::Durability::Normal;
    auto started = Server::PlayersServer::Start(options);
    if (!started)
        throw std::runtime_error(started.GetError().message);
    auto server = std::move(started.Value());
    DatabaseManager::data = server->BaseUrl();
    Page page;
    bool written = false;
    Engine::HttpClient::Shared().Put(DatabaseManager::PlayersUrl(), TableText()).Then([&](const Engine::HttpResponse& r) { written = r.IsSuccess(); });
    page.Settle();
    if (!written)
        throw std::runtime_error("the table was not written");
    for (auto _ : state) {
        page.list->LoadList();
        page.Settle();
    }
    state.counters["rows"] = double(page.list->users.size());
    server->Stop();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadFromServer)->Unit(benchmark::kMillisecond);

// A frame of the page holding 10,000 rows: updates, layout, frame services (drawing not included).
void BM_FrameWithRows(benchmark::State& state)
{
    auto records = *NetworkController::ParseTable(TableText());
    Page page;
    page.list->InitializationOfList(records);
    page.scene.Step(0.016f);
    for (auto _ : state)
        page.scene.Step(0.016f);
}
BENCHMARK(BM_FrameWithRows)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
